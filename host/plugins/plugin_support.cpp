#include "plugin_support.h"

#include <QApplication>
#include <QWidget>

namespace plugins {

QObject *pluginParent(QWidget *view)
{
    if (view)
        return view;
    return QCoreApplication::instance();
}

QWidget *windowOf(QWidget *view) { return view ? view->window() : nullptr; }

bool bringToFront(QWidget *window)
{
    if (!window)
        return false;
    if (window->isMinimized())
        window->setWindowState((window->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    window->show();
    window->raise();
    window->activateWindow();
    // A modal dialog of the window (its file dialog) blocks it: raised over
    // it, the window would hide the one thing that takes clicks.
    QList<QWidget *> modal;
    QWidget *w = QApplication::activeModalWidget();
    for (; w && w != window; w = w->parentWidget())
        if (w->isWindow())
            modal.prepend(w);
    if (w != window || modal.isEmpty())
        return true;
    for (QWidget *dialog : std::as_const(modal))
        dialog->raise();
    modal.last()->activateWindow();
    return true;
}

} // namespace plugins
