#pragma once

#include "ui/page.h"

#include <QCoroTask>

class QPushButton;
namespace ui {
class BusyButton;
class ValidatedField;
}

// Offers a signed-in user without a login name to choose one; choosing or
// skipping ends the offer until the next sign-out.
class LoginUsernamePromptScreen : public ui::Page {
    Q_OBJECT
public:
    explicit LoginUsernamePromptScreen(QWidget *parent = nullptr);

    // On "Speichern", on the text as typed.
    static QString validateName(const QString &name);

    QCoro::Task<void> _save();
    // Marks the prompt dismissed, saves, and closes it.
    void _dismiss();
    // Going back counts as skipping (not while saving).
    void goBack() override;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void setSaving(bool saving);

    bool _saving = false;
    bool m_dismissed = false;
    ui::ValidatedField *m_username;
    ui::BusyButton *m_saveButton;
    QPushButton *m_skipButton;
};
