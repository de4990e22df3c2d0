#pragma once
// The widget the screens live in, known to the overlays without knowing the
// navigator (which sets it): overlays cover its window.

class QWidget;

namespace ui {

void setViewRoot(QWidget *root);
// True once a root exists (the root view was built).
bool hasView();
// The top-level widget that overlays (alerts, toasts, ...) cover.
QWidget *overlayParent();

} // namespace ui
