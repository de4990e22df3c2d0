#pragma once

#include "ui/page.h"

#include <QCoroTask>

#include <memory>

// Creates an account with e-mail address and password.
class RegisterScreen : public ui::Page {
    Q_OBJECT
public:
    explicit RegisterScreen(QWidget *parent = nullptr);
    ~RegisterScreen() override;

    // The login-name rule shared with the login-name prompt: empty accepted
    // here, 3 to 32 characters of [a-zA-Z0-9_.-].
    static QString validateLoginName(const QString &name);

    QCoro::Task<void> _submit();

private:
    struct State;
    std::unique_ptr<State> d;
};

// "Bitte bestätigen" when the terms were not accepted.
void showTermsWarning();
