#pragma once

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>

class QAction;
class QLabel;
class QToolButton;

namespace ui {

class InputField;

// One text field of the sign-in forms: hint, leading icon, optional eye
// toggle, and its validation message under it. Live fields validate on every
// edit once the user has typed; the others only when the form is submitted.
class ValidatedField : public QWidget {
    Q_OBJECT
public:
    enum class Mode { Live, OnSubmit };
    // Returns the message, or an empty text when the input is fine.
    using Validator = std::function<QString(const QString &)>;

    ValidatedField(const QString &hint, const QString &icon, QWidget *parent = nullptr);

    void setValidator(Validator validator, Mode mode);
    // Hidden input with an eye button that shows it in clear text.
    void setSecret(bool withToggle = true);
    bool isTextVisible() const;
    void setTextVisible(bool visible);
    // Marks the field for the platform's password managers.
    void setAutofillHints(const QStringList &hints);

    // Runs the validator and shows its message; true when accepted.
    bool validate();
    QString errorText() const;

    QString text() const;
    void setText(const QString &text);
    InputField *edit() const { return m_edit; }

signals:
    // Enter in the field.
    void submitted();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void showError(const QString &message);
    void updateEye();

    InputField *m_edit;
    QLabel *m_error;
    QAction *m_eye = nullptr;
    QPointer<QToolButton> m_eyeButton;
    Validator m_validator;
    Mode m_mode = Mode::OnSubmit;
};

// A form of fields validated together (every message shows at once).
bool validateAll(const QList<ValidatedField *> &fields);

} // namespace ui
