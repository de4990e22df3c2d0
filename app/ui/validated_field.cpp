/*
 * Stacks an InputField over an error label; a non-empty validator message shows in the label and
 * marks the edit as in error. In Live mode the validator runs on every user edit; otherwise it
 * runs only when validate is called, for instance through validateAll. Secret fields use password
 * echo and can add an eye action that switches the echo mode. updateEye keeps that action's icon,
 * tooltip and the button's accessible name in step with the echo mode.
 */
#include "ui/validated_field.h"

#include "theme/app_theme.h"
#include "theme/icons.h"
#include "ui/input_field.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace ui {

ValidatedField::ValidatedField(const QString &hint, const QString &icon, QWidget *parent) : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);

    m_edit = new InputField;
    m_edit->setObjectName(QString());
    m_edit->setHint(hint);
    m_edit->setAccessibleName(hint);
    m_edit->setMinimumHeight(52);
    if (!icon.isEmpty())
        m_edit->addAction(icons::icon(icon, theme::white(0.7), 22), QLineEdit::LeadingPosition);
    layout->addWidget(m_edit);

    m_error = new QLabel;
    m_error->setObjectName(QStringLiteral("fieldError"));
    m_error->setWordWrap(true);
    m_error->setStyleSheet(QStringLiteral("color: %1; font-size: 12px; padding-left: 12px;").arg(theme::kRed.name()));
    m_error->hide();
    layout->addWidget(m_error);

    setFocusProxy(m_edit);
    // textEdited fires only for user edits, so setText never triggers live validation.
    connect(m_edit, &QLineEdit::textEdited, this, [this] {
        if (m_mode == Mode::Live)
            validate();
    });
    // Enter is passed on as submitted; validating is left to whoever receives it.
    connect(m_edit, &QLineEdit::returnPressed, this, &ValidatedField::submitted);
}

void ValidatedField::setValidator(Validator validator, Mode mode)
{
    // Changing the validator does not re-run it: any shown message stays until the next validate.
    m_validator = std::move(validator);
    m_mode = mode;
}

void ValidatedField::setSecret(bool withToggle)
{
    m_edit->setEchoMode(QLineEdit::Password);
    // The m_eye check keeps a second call from adding a second eye.
    if (withToggle && !m_eye) {
        m_eye = m_edit->addAction(QIcon(), QLineEdit::TrailingPosition);
        m_eye->setObjectName(QStringLiteral("eyeToggle"));
        connect(m_eye, &QAction::triggered, this, [this] { setTextVisible(!isTextVisible()); });
        // A Tab stop after the field, pressed by Space and Enter; a click on
        // it leaves the focus in the field.
        for (QToolButton *button : m_edit->findChildren<QToolButton *>()) {
            if (button->defaultAction() == m_eye) {
                m_eyeButton = button;
                button->setObjectName(QStringLiteral("eyeButton"));
                button->setFocusPolicy(Qt::TabFocus);
                button->setCursor(Qt::PointingHandCursor);
            }
        }
        // The action was added without an icon, so the first icon and tooltip are set here.
        updateEye();
    }
}

void ValidatedField::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A screen's own Tab order names the edit and would leave the eye
    // behind: it follows its field, whatever order the screen set.
    if (m_eyeButton)
        QWidget::setTabOrder(m_edit, m_eyeButton);
}

bool ValidatedField::isTextVisible() const { return m_edit->echoMode() == QLineEdit::Normal; }

void ValidatedField::setTextVisible(bool visible)
{
    m_edit->setEchoMode(visible ? QLineEdit::Normal : QLineEdit::Password);
    updateEye();
}

void ValidatedField::updateEye()
{
    if (!m_eye)
        return;
    const bool visible = isTextVisible();
    // Open eye while the text shows, crossed out while hidden.
    m_eye->setIcon(icons::icon(visible ? QStringLiteral("visibility") : QStringLiteral("visibility_off"),
                               theme::white(0.7), 22));
    m_eye->setToolTip(visible ? QStringLiteral("Passwort verbergen") : QStringLiteral("Passwort anzeigen"));
    if (m_eyeButton)
        m_eyeButton->setAccessibleName(m_eye->toolTip());
}

void ValidatedField::setAutofillHints(const QStringList &hints)
{
    m_edit->setProperty("autofillHints", hints);
}

bool ValidatedField::validate()
{
    // Without a validator the message is empty, so validate clears any error and returns true.
    const QString message = m_validator ? m_validator(m_edit->text()) : QString();
    showError(message);
    return message.isEmpty();
}

// A hidden label yields empty text even if it still holds an old message.
QString ValidatedField::errorText() const { return m_error->isHidden() ? QString() : m_error->text(); }

void ValidatedField::showError(const QString &message)
{
    m_error->setText(message);
    m_error->setVisible(!message.isEmpty());
    m_edit->setError(!message.isEmpty());
}

QString ValidatedField::text() const { return m_edit->text(); }

void ValidatedField::setText(const QString &text) { m_edit->setText(text); }

bool validateAll(const QList<ValidatedField *> &fields)
{
    bool ok = true;
    for (ValidatedField *f : fields)
        ok = f->validate() && ok;
    return ok;
}

} // namespace ui
