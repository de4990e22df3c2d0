#pragma once

#include "engine/messenger.h"

#include <QObject>
#include <QPointer>

#include <QFileDialog>
#include <QWidget>

namespace plugins {

// Both pickers open a window-modal QFileDialog without blocking and answer
// when it finishes.
class FileDialogPlugin : public QObject {
    Q_OBJECT
public:
    FileDialogPlugin(QWidget *view, QObject *parent);

    // The dialog on screen, if any (tests drive it).
    QFileDialog *openDialog() const { return m_dialog; }

protected:
    QFileDialog *createDialog(const QString &title);
    // Opens it window-modal; the desktop's own dialog where the platform
    // theme has one (the portal, GTK, KDE), else the toolkit's.
    void show(QFileDialog *dialog);
    bool busy(const engine::ReplyFn &reply) const;

    QPointer<QWidget> m_view;
    QPointer<QFileDialog> m_dialog;
};

} // namespace plugins
