#include "file_dialogs.h"

#include "plugin_support.h"

#include <QFileDialog>
#include <QStandardPaths>

namespace plugins {

FileDialogPlugin::FileDialogPlugin(QWidget *view, QObject *parent) : QObject(parent), m_view(view) {}

QFileDialog *FileDialogPlugin::createDialog(const QString &title)
{
    auto *dialog = new QFileDialog(windowOf(m_view), title,
                                   QStandardPaths::writableLocation(QStandardPaths::HomeLocation));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    m_dialog = dialog;
    return dialog;
}

bool FileDialogPlugin::busy(const engine::ReplyFn &reply) const
{
    if (!m_dialog)
        return false;
    reply(engine::MethodResult::error(QStringLiteral("already_active"), QStringLiteral("A file dialog is already open")));
    return true;
}

} // namespace plugins
