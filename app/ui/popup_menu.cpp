/*
 * Opens the app's popup menus with at most one open at a time, tracked in a guarded global that
 * goes null when that menu deletes itself on close.
 */
#include "ui/popup_menu.h"

#include <QAction>
#include <QMenu>
#include <QWidget>

namespace ui {

namespace {
QPointer<QMenu> g_open;
} // namespace

QPointer<QMenu> openMenu(QWidget *owner, const QList<MenuEntry> &entries, const QPoint &globalPos,
                         const QString &objectName)
{
    if (!owner)
        return nullptr;
    // Closing the earlier menu deletes it through WA_DeleteOnClose.
    if (g_open)
        g_open->close();
    auto *menu = new QMenu(owner);
    menu->setObjectName(objectName);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    for (const MenuEntry &entry : entries) {
        // With owner as the context object, the entry's action is not run once owner is destroyed;
        // an entry without an action does nothing when picked.
        QAction *action = menu->addAction(entry.text, owner, [run = entry.action] {
            if (run)
                run();
        });
        action->setEnabled(entry.enabled);
    }
    g_open = menu;
    menu->popup(globalPos);
    return menu;
}

} // namespace ui
