#pragma once

#include "tavrel.h"
#include "ui/page.h"

#include <QCoroTask>

#include <functional>
#include <memory>

// Shown when a provider sign-in found no account yet: the user confirms the
// suggested names and the terms, and onConfirm repeats the sign-in with the
// registration confirmed.
class RegistrationConfirmScreen : public ui::Page {
    Q_OBJECT
public:
    using OnConfirm = std::function<QCoro::Task<AuthResult>(QString firstname, QString lastname)>;

    explicit RegistrationConfirmScreen(OnConfirm onConfirm, QWidget *parent = nullptr);
    ~RegistrationConfirmScreen() override;

    const OnConfirm onConfirm;

    bool isSubmitting() const;
    QCoro::Task<void> _submit();

private:
    struct State;
    std::unique_ptr<State> d;
};
