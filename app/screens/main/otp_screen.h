#pragma once

#include <QCoroTask>
#include <QWidget>

class ValidatedField;
class QPushButton;

// Takes the second-factor code; a confirmed code leads through a new start
// screen to the main screen.
class OTPScreen : public QWidget {
    Q_OBJECT
public:
    explicit OTPScreen(QWidget *parent = nullptr);

    // Empty: one message; 1 to 5 characters: the minimum-length message.
    static QString validateCode(const QString &code);

    QCoro::Task<void> _submit();

private:
    ValidatedField *_code;
    QPushButton *_button;
};
