#pragma once
// The full-width "Verlängern" button at the foot of a product screen; opens
// the renewal screen.

#include <QWidget>

class QPushButton;

class RenewButton : public QWidget {
    Q_OBJECT
public:
    explicit RenewButton(QWidget *parent = nullptr);
    QPushButton *button() const { return m_button; }

private:
    QPushButton *m_button;
};
