#pragma once
// Where a list shows its empty or failed message.

#include "ui/list_view.h"

#include <QLabel>

namespace testing {

// The message as shown (its icon, text and button), in the list's coordinates.
inline QRect listMessageRect(const ui::ListView *list)
{
    const QWidget *page = list->messageLabel()->parentWidget();
    const QRect shown = page->childrenRect();
    return QRect(page->mapTo(list, shown.topLeft()), shown.size());
}

// The top of the message's first part, the icon.
inline int listMessageTop(const ui::ListView *list)
{
    return listMessageRect(list).top();
}

// In the middle of the list's height (up to the room kept for the button).
inline bool listMessageCentred(const ui::ListView *list)
{
    return qAbs(listMessageRect(list).center().y() - list->height() / 2) <= 12;
}

} // namespace testing
