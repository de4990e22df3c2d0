#pragma once

#include <QCoroTask>
#include <QWidget>

class QLineEdit;
class QPushButton;
class ValidatedField;
namespace ui {
class BusyButton;
}

// Offers a signed-in user without a login name to choose one; choosing or
// skipping ends the offer until the next sign-out.
class LoginUsernamePromptScreen : public QWidget {
    Q_OBJECT
public:
    explicit LoginUsernamePromptScreen(QWidget *parent = nullptr);

    // On "Speichern", on the text as typed.
    static QString validateName(const QString &name);

    bool isSaving() const { return _saving; }
    QCoro::Task<void> _save();
    // Marks the prompt dismissed, saves, and closes it.
    void _dismiss();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void setSaving(bool saving);

    bool _saving = false;
    bool _dismissed = false;
    ValidatedField *_username;
    ui::BusyButton *_saveButton;
    QPushButton *_skipButton;
};
