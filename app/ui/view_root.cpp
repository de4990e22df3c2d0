/*
 * The root is held in a QPointer, which turns null when that widget is destroyed, so hasView is
 * false again.
 */
#include "ui/view_root.h"

#include <QPointer>
#include <QWidget>

namespace ui {

namespace {
QPointer<QWidget> &root()
{
    static QPointer<QWidget> r;
    return r;
}
} // namespace

void setViewRoot(QWidget *widget)
{
    root() = widget;
}

bool hasView()
{
    return root() != nullptr;
}

QWidget *overlayParent()
{
    return root() ? root()->window() : nullptr;
}

} // namespace ui
