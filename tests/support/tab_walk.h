#pragma once
// Walking a window's Tab chain as the user does, and what each stop shows.

#include "ui/clock.h"

#include <QApplication>
#include <QImage>
#include <QList>
#include <QPointer>
#include <QTest>
#include <QWidget>

namespace testing {

struct TabStop {
    QPointer<QWidget> widget;
    // The window looks otherwise with the focus on it than with no focus.
    bool showsRing = false;
};

namespace detail {
inline void settleFocus()
{
    for (int i = 0; i < 4; ++i)
        QApplication::processEvents();
}

// What the window shows around the visible part of the widget.
inline QImage around(QWidget *window, QWidget *w)
{
    const QRect shown = w->visibleRegion().boundingRect();
    const QRect r = QRect(w->mapTo(window, shown.topLeft()), shown.size()).adjusted(-6, -6, 6, 6) & window->rect();
    return window->grab(r).toImage();
}
} // namespace detail

// From the widget that has the focus, presses Tab until the focus is back
// there (at most max times) and gives every stop on the way, the first one
// included, in order.
inline QList<TabStop> walkTabStops(QWidget *window, int max = 40)
{
    // Without animations, each picture shows the end of the change.
    const double scale = ui::clock::scale();
    ui::clock::setScale(0);
    QList<TabStop> stops;
    QWidget *first = QApplication::focusWidget();
    for (QWidget *w = first; w && stops.size() < max;) {
        detail::settleFocus();
        const QImage focused = detail::around(window, w);
        w->clearFocus();
        detail::settleFocus();
        const QImage plain = detail::around(window, w);
        w->setFocus(Qt::TabFocusReason);
        detail::settleFocus();
        stops.append({w, focused != plain});
        QTest::keyClick(w, Qt::Key_Tab);
        w = QApplication::focusWidget();
        if (w == first)
            break;
    }
    ui::clock::setScale(scale);
    return stops;
}

inline QString describe(const QWidget *w)
{
    if (!w)
        return QStringLiteral("(gone)");
    return QString::fromLatin1(w->metaObject()->className()) + QLatin1Char('#') + w->objectName();
}

} // namespace testing
