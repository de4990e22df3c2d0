#include "file_dialogs.h"

#include "plugin_support.h"

#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QScreen>
#include <QStandardPaths>
#include <QTreeView>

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

void FileDialogPlugin::show(QFileDialog *dialog)
{
    // The toolkit's own dialog (the desktop offers none) has its widgets from
    // the start; a native one has none.
    auto *details = dialog->findChild<QTreeView *>(QStringLiteral("treeView"));
    // It is a window of its own: room for its columns on the screen, also
    // beside a narrow main window.
    if (details) {
        const QWidget *window = dialog->parentWidget();
        if (const QScreen *screen = window ? window->screen() : dialog->screen()) {
            const QRect room = screen->availableGeometry();
            dialog->resize(qMin(860, room.width() - 48), qMin(560, room.height() - 48));
        }
    }
    dialog->open();
    if (!details || !details->header())
        return;
    // Its columns are sized for English sample texts in the font it had
    // before the style sheet: each title gets at least its room, and the
    // name takes what is left, so no column runs past the view's edge.
    QHeaderView *header = details->header();
    QList<int> before;
    for (int i = 0; i < header->count(); ++i)
        before << header->sectionSize(i);
    header->resizeSections(QHeaderView::ResizeToContents);
    for (int i = 1; i < header->count(); ++i)
        header->resizeSection(i, qMax(before.at(i), header->sectionSize(i)));
    header->setStretchLastSection(false);
    header->setSectionResizeMode(0, QHeaderView::Stretch);
    // A folder's entries (a type name such as "Verzeichnis") widen their
    // column once they are read.
    if (auto *model = dialog->findChild<QFileSystemModel *>()) {
        const QAbstractItemView *view = details;
        connect(model, &QFileSystemModel::directoryLoaded, header, [view, header] {
            for (int i = 1; i < header->count(); ++i)
                header->resizeSection(i, qMax(header->sectionSize(i), view->sizeHintForColumn(i)));
        });
    }
}

bool FileDialogPlugin::busy(const engine::ReplyFn &reply) const
{
    if (!m_dialog)
        return false;
    reply(engine::MethodResult::error(QStringLiteral("already_active"), QStringLiteral("A file dialog is already open")));
    return true;
}

} // namespace plugins
