#pragma once

#include "ui/page.h"

#include <QCoroTask>

class QPushButton;
namespace ui {
class ValidatedField;
}

// Takes the second-factor code; a confirmed code leads through a new start
// screen to the main screen.
class OTPScreen : public ui::Page {
    Q_OBJECT
public:
    explicit OTPScreen(QWidget *parent = nullptr);

    // Empty: one message; 1 to 5 characters: the minimum-length message.
    static QString validateCode(const QString &code);

    QCoro::Task<void> _submit();

private:
    ui::ValidatedField *m_code;
    QPushButton *m_button;
};
