/*
 * Answers openFile with one existing file, chosen in a non-blocking dialog titled with the call's
 * label and optionally limited to the given extensions. The answer is the chosen path, or an empty
 * success on cancel, and a call while a dialog is open gets already_active from busy.
 */
#include "file_selector.h"

#include "plugin_support.h"
#include "plugins.h"

#include "engine/channels.h"
#include "engine/plugin_registry.h"

#include <QFileDialog>

namespace plugins {

FileSelectorPlugin::FileSelectorPlugin(engine::BinaryMessenger *messenger, QWidget *view, QObject *parent)
    : FileDialogPlugin(view, parent)
{
    bindChannel(messenger, engine::channels::FileSelector, this);
}

void FileSelectorPlugin::handleCall(const engine::MethodCall &call, engine::ReplyFn reply)
{
    if (call.method != QLatin1String("openFile")) {
        reply(engine::MethodResult::notImplementedResult());
        return;
    }
    if (busy(reply))
        return;
    const QVariantMap args = argumentsOf(call);
    const QString label = args.value(QStringLiteral("label")).toString();
    QFileDialog *dialog = createDialog(label);
    dialog->setFileMode(QFileDialog::ExistingFile);
    QStringList patterns;
    // Extensions are trimmed, stripped of leading dots, and dropped when empty: [".png", " jpg",
    // "..", ""] gives the patterns *.png and *.jpg.
    for (const QString &extension : args.value(QStringLiteral("extensions")).toStringList()) {
        QString clean = extension.trimmed();
        while (clean.startsWith(QLatin1Char('.')))
            clean.remove(0, 1);
        if (!clean.isEmpty())
            patterns << QStringLiteral("*.") + clean;
    }
    if (!patterns.isEmpty()) {
        // With label "Bild" and those patterns, the filter reads "Bild (*.png *.jpg)"; an empty
        // label falls back to the name "Dateien". Without patterns no filter is set.
        const QString name = label.isEmpty() ? QStringLiteral("Dateien") : label;
        dialog->setNameFilter(name + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')'));
    }
    connect(dialog, &QFileDialog::finished, this, [dialog, reply](int result) {
        const QStringList files = dialog->selectedFiles();
        if (result == QDialog::Accepted && !files.isEmpty())
            reply(engine::MethodResult::success(files.first()));
        else
            reply(engine::MethodResult::success());
    });
    // Closed along with its window: answer as cancelled (a second answer is
    // ignored), also when this plug-in went first, as the caller still waits.
    connect(dialog, &QObject::destroyed, dialog, [reply] { reply(engine::MethodResult::success()); });
    show(dialog);
}

void registerFileSelector(engine::PluginRegistrar *registrar)
{
    new FileSelectorPlugin(registrar->messenger(), registrar->view(), pluginParent(registrar->view()));
}

} // namespace plugins
