#pragma once

#include <QWidget>

namespace engine {

// The root widget of the window's content; App puts its screens in here.
// Deliberately without Q_OBJECT: App has its own copy of this code and only
// uses it through QWidget.
class EngineView : public QWidget {
public:
    explicit EngineView(QWidget *parent = nullptr);

    // Replaces the one child that fills the view; the view takes ownership.
    void setRootWidget(QWidget *root);
};

} // namespace engine
