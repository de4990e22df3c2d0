#pragma once

#include <QCoroTask>
#include <QWidget>

class QPushButton;
class ValidatedField;

// Asks the backend to send a password-reset e-mail.
class ResetPasswortScreen : public QWidget {
    Q_OBJECT
public:
    explicit ResetPasswortScreen(QWidget *parent = nullptr);
    QCoro::Task<void> _submit();

private:
    ValidatedField *_identifierInput;
    QPushButton *_button;
};
