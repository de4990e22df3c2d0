#pragma once

#include "ui/navigator.h"

#include <QWidget>

// A screen is open while it is in the stack. A removed screen may still exist
// until its deferred deletion, so a live pointer alone is not enough.
inline bool isScreenOpen(const QWidget *screen)
{
    return screen && ui::Navigator::instance().screens().contains(const_cast<QWidget *>(screen));
}
