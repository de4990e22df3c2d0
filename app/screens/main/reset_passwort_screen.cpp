/*
 * Lets a user request a password-reset e-mail by entering a user name or e-mail address. The
 * constructor builds one validated field and a button, and both start _submit. _submit checks the
 * field and calls the controller's resetpassword; on success it leaves the page and shows a
 * success alert.
 */
#include "screens/main/reset_passwort_screen.h"

#include "main.h"
#include "screens/main/components/logo_image.h"
#include "tavrel.h"
#include "ui/input_field.h"
#include "ui/navigator.h"
#include "ui/overlays.h"
#include "ui/validated_field.h"

#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

using ui::ValidatedField;

ResetPasswortScreen::ResetPasswortScreen(QWidget *parent) : ui::Page(Options{.centered = true}, parent)
{
    setObjectName(QStringLiteral("resetPasswortScreen"));
    QVBoxLayout *v = content();
    v->addWidget(new LogoImage(248), 0, Qt::AlignHCenter);
    v->addSpacing(16);

    _identifierInput = new ValidatedField(QStringLiteral("Benutzername / E-Mail"), QStringLiteral("person"));
    _identifierInput->setObjectName(QStringLiteral("identifierField"));
    _identifierInput->setAutofillHints({QStringLiteral("email")});
    _identifierInput->setValidator(
        [](const QString &text) {
            // Any non-empty text passes; the empty string returned otherwise means "no error".
            return text.isEmpty() ? QStringLiteral("Bitte geben einen Benutzernamen / E-Mail ein") : QString();
        },
        ValidatedField::Mode::Live);
    v->addWidget(_identifierInput);
    v->addSpacing(16);

    m_button = new QPushButton(QStringLiteral("Passwort zurücksetzen"));
    m_button->setObjectName(QStringLiteral("resetButton"));
    m_button->setMinimumHeight(44);
    m_button->setAutoDefault(false);
    v->addWidget(m_button);
    setFocusProxy(_identifierInput->edit());
    setTabOrder(_identifierInput->edit(), m_button);

    // Submitting the field and clicking the button both run _submit, so each path checks the field
    // in the same way.
    connect(_identifierInput, &ValidatedField::submitted, this, [this] { _submit(); });
    connect(m_button, &QPushButton::clicked, this, [this] { _submit(); });
}

QCoro::Task<void> ResetPasswortScreen::_submit()
{
    if (!_identifierInput->validate())
        co_return;
    QPointer<ResetPasswortScreen> self(this);
    // Not trimmed, unlike the names on the registration screen.
    const QString identifier = _identifierInput->text(); // as typed
    QPointer<Tavrel> t(::tavrel);
    // Without a controller the request counts as failed and nothing is shown.
    const bool ok = t ? co_await t->resetpassword(identifier) : false;
    // A failure was told (or not) by the controller. A screen already left
    // (it lives on until its deferred delete) tells nothing more.
    if (!ok || !self || !self->isOpen())
        co_return;
    // Reached only when this page still exists and is open; after goBack the alert no longer
    // depends on it.
    self->goBack();
    ui::AlertOptions o;
    o.type = ui::AlertType::Success;
    o.title = QStringLiteral("Erfolgreich");
    o.text = QStringLiteral("Wir haben dir eine E-Mail gesendet");
    ui::showAlert(o);
}
