/*
 * Answers pickFiles by opening a non-blocking file dialog through the shared FileDialogPlugin
 * helpers and replying when it finishes. The answer is the list of selected paths, or an empty
 * success when cancelled, and a second call while a dialog is open gets an already_active error
 * from busy.
 */
#include "file_picker.h"

#include "plugin_support.h"
#include "plugins.h"

#include "engine/channels.h"
#include "engine/plugin_registry.h"

#include <QFileDialog>

namespace plugins {

FilePickerPlugin::FilePickerPlugin(engine::BinaryMessenger *messenger, QWidget *view, QObject *parent)
    : FileDialogPlugin(view, parent)
{
    bindChannel(messenger, engine::channels::FilePicker, this);
}

void FilePickerPlugin::handleCall(const engine::MethodCall &call, engine::ReplyFn reply)
{
    if (call.method != QLatin1String("pickFiles")) {
        reply(engine::MethodResult::notImplementedResult());
        return;
    }
    if (busy(reply))
        return;
    const QVariantMap args = argumentsOf(call);
    QFileDialog *dialog = createDialog(args.value(QStringLiteral("dialogTitle")).toString());
    // With allowMultiple true several existing files can be chosen; otherwise exactly one.
    dialog->setFileMode(args.value(QStringLiteral("allowMultiple")).toBool() ? QFileDialog::ExistingFiles
                                                                             : QFileDialog::ExistingFile);
    connect(dialog, &QFileDialog::finished, this, [dialog, reply](int result) {
        const QStringList files = dialog->selectedFiles();
        // An accepted dialog with an empty selection still answers as cancelled.
        if (result == QDialog::Accepted && !files.isEmpty())
            reply(engine::MethodResult::success(files));
        else
            reply(engine::MethodResult::success());
    });
    // Closed along with its window: answer as cancelled (a second answer is
    // ignored), also when this plug-in went first, as the caller still waits.
    connect(dialog, &QObject::destroyed, dialog, [reply] { reply(engine::MethodResult::success()); });
    // show sizes the dialog and opens it window-modal without blocking, so handleCall returns
    // before any answer is sent.
    show(dialog);
}

void registerFilePicker(engine::PluginRegistrar *registrar)
{
    new FilePickerPlugin(registrar->messenger(), registrar->view(), pluginParent(registrar->view()));
}

} // namespace plugins
