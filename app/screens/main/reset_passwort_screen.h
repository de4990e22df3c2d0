#pragma once

#include "ui/page.h"

#include <QCoroTask>

class QPushButton;
namespace ui {
class ValidatedField;
}

// Asks the backend to send a password-reset e-mail.
class ResetPasswortScreen : public ui::Page {
    Q_OBJECT
public:
    explicit ResetPasswortScreen(QWidget *parent = nullptr);
    QCoro::Task<void> _submit();

private:
    ui::ValidatedField *_identifierInput;
    QPushButton *m_button;
};
