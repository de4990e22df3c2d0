#pragma once
// The app's menus (a row's ⋮ menu). A menu closes on a pick, a click beside
// it or Escape and deletes itself then, so it is handed out only as a
// QPointer, which is null from then on.

#include <QList>
#include <QPoint>
#include <QPointer>
#include <QString>

#include <functional>

class QMenu;
class QWidget;

namespace ui {

struct MenuEntry {
    QString text;
    std::function<void()> action; // runs only while the menu's owner lives
    bool enabled = true;
};

// Opens the entries at the global position in a menu that goes with owner.
// A menu opened here before that is still open closes first.
QPointer<QMenu> openMenu(QWidget *owner, const QList<MenuEntry> &entries, const QPoint &globalPos,
                         const QString &objectName = QString());

} // namespace ui
