#pragma once

#include <QWidget>

#include <functional>

class QLabel;
class QToolButton;

namespace ui {

// The flat bar (page colour 17181C) with a back button and an optional title.
class FlatAppBar : public QWidget {
    Q_OBJECT
public:
    FlatAppBar(const QString &title, std::function<void()> onBack, QWidget *parent = nullptr);
    QToolButton *backButton() const { return m_back; }
    void setTitle(const QString &title);

private:
    QToolButton *m_back;
    QLabel *m_title;
};

} // namespace ui
