#include "plugin_support.h"

#include <QCoreApplication>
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
    return true;
}

} // namespace plugins
