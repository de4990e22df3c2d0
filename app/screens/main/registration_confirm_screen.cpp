/*
 * Builds the page on which a user confirms suggested first and last names and accepts the terms
 * before an account is created through the OnConfirm callback. The constructor prefills the fields
 * from the controller's provider values and wires the button to _submit. _submit runs the callback
 * through screens::write, which drives the submitting flag in State and shows any failure. On
 * success, when the second factor is exactly "no", the user reaches the main screen after profile
 * and products are reloaded; otherwise the one-time-password screen is pushed.
 */
#include "screens/main/registration_confirm_screen.h"

#include "main.h"
#include "screens/main/components/logo_image.h"
#include "screens/destinations.h"
#include "screens/main/otp_screen.h"
#include "screens/main/register_screen.h"
#include "screens/screen_cycle.h"
#include "theme/app_theme.h"
#include "theme/icons.h"
#include "ui/navigator.h"
#include "ui/overlays.h"
#include "ui/input_field.h"
#include "ui/spinner.h"

#include <QCheckBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Whether the account was made and signed in (a wish to register first
// counts as not).
QCoro::Task<bool> _confirmed(RegistrationConfirmScreen::OnConfirm confirm, QString firstname, QString lastname)
{
    // An empty callback counts as a failed write, so screens::write shows the fallback sentence or
    // the controller's authError.
    if (!confirm)
        co_return false;
    // Only AuthResult::success gives true; every other result makes the write count as failed.
    const AuthResult result = co_await confirm(firstname, lastname);
    co_return result == AuthResult::success;
}

// Each field's hint and leading icon.
ui::InputField *_fieldDecoration(const QString &text, const QString &hint, const QString &icon)
{
    auto *edit = new ui::InputField;
    edit->setText(text);
    edit->setHint(hint);
    edit->setAccessibleName(hint);
    edit->setMinimumHeight(52);
    edit->addAction(icons::icon(icon, theme::white(0.7), 22), QLineEdit::LeadingPosition);
    return edit;
}

} // namespace

// Holds the child widgets the constructor builds. submitting is what isSubmitting reports; the
// busy callback in _submit sets it.
struct RegistrationConfirmScreen::State {
    ui::InputField *firstname = nullptr;
    ui::InputField *lastname = nullptr;
    ui::InputField *email = nullptr;
    QCheckBox *terms = nullptr;
    ui::BusyButton *button = nullptr;
    bool submitting = false;
};

RegistrationConfirmScreen::RegistrationConfirmScreen(OnConfirm confirm, QWidget *parent)
    : ui::Page(Options{.centered = true, .margins = {16, 16, 16, 24}}, parent), onConfirm(std::move(confirm)),
      d(std::make_unique<State>())
{
    setObjectName(QStringLiteral("registrationConfirmScreen"));
    // Through a QPointer, a controller already destroyed gives empty prefills instead of a read
    // through a dangling pointer.
    QPointer<Tavrel> t(::tavrel);
    QVBoxLayout *v = content();
    v->addWidget(new LogoImage(200), 0, Qt::AlignHCenter);
    auto *intro = new QLabel(QStringLiteral("Für dieses Konto wurde noch kein Tavrel-Account gefunden. "
                                            "Bitte bestätige die Angaben, um eins zu erstellen."));
    intro->setObjectName(QStringLiteral("confirmIntro"));
    intro->setWordWrap(true);
    intro->setAlignment(Qt::AlignCenter);
    intro->setProperty("muted", true);
    v->addWidget(intro);
    v->addSpacing(24);

    d->firstname = _fieldDecoration(t ? t->providerFirstname : QString(), QStringLiteral("Vorname"),
                                    QStringLiteral("person"));
    d->firstname->setObjectName(QStringLiteral("confirmFirstname"));
    v->addWidget(d->firstname);
    v->addSpacing(15);
    d->lastname = _fieldDecoration(t ? t->providerLastname : QString(), QStringLiteral("Nachname"),
                                   QStringLiteral("person_outline"));
    d->lastname->setObjectName(QStringLiteral("confirmLastname"));
    v->addWidget(d->lastname);
    v->addSpacing(15);
    d->email = _fieldDecoration(t ? t->providerEmail : QString(), QStringLiteral("E-Mail"),
                                QStringLiteral("email"));
    d->email->setObjectName(QStringLiteral("confirmEmail"));
    // The provider's e-mail is only shown: the field is disabled, left out of the tab chain below,
    // and _submit never reads it.
    d->email->setEnabled(false);
    v->addWidget(d->email);
    v->addSpacing(16);

    d->terms = new QCheckBox(QStringLiteral("Ich akzeptiere die Nutzungsbedingungen von Tavrel."));
    d->terms->setObjectName(QStringLiteral("termsCheckbox"));
    d->terms->setStyleSheet(QStringLiteral("font-size: 13px;"));
    v->addWidget(d->terms);
    v->addSpacing(16);

    d->button = new ui::BusyButton(QStringLiteral("Konto erstellen"));
    d->button->setObjectName(QStringLiteral("confirmButton"));
    d->button->setMinimumHeight(44);
    d->button->setAutoDefault(false);
    v->addWidget(d->button);

    // Tab order is first name, last name, terms, button. Focus given to the page goes to the
    // first-name field through the focus proxy.
    setTabOrder(d->firstname, d->lastname);
    setTabOrder(d->lastname, d->terms);
    setTabOrder(d->terms, d->button);
    setFocusProxy(d->firstname);
    // The returned task is not awaited: the coroutine starts at once and finishes on its own.
    connect(d->button, &QPushButton::clicked, this, [this] { _submit(); });
}

RegistrationConfirmScreen::~RegistrationConfirmScreen() = default;

bool RegistrationConfirmScreen::isSubmitting() const { return d->submitting; }

QCoro::Task<void> RegistrationConfirmScreen::_submit()
{
    // Nothing is sent until the terms box is ticked; the warning comes from the helper declared
    // with the register screen.
    if (!d->terms->isChecked()) {
        showTermsWarning();
        co_return;
    }
    QPointer<RegistrationConfirmScreen> self(this);
    // Copies, so the task's lambda keeps the callback and the trimmed names even if this screen is
    // destroyed before the call runs.
    const OnConfirm confirm = onConfirm;
    const QString firstname = d->firstname->text().trimmed();
    const QString lastname = d->lastname->text().trimmed();
    // ErrorText::auth makes a failure show the controller's authError when there is one, else
    // "Registrierung fehlgeschlagen.".
    auto confirming = screens::write(
        this,
        busy([this](bool on) {
            // Called with true when the busy scope is taken and with false when it ends;
            // screens::write ends it only while the owner is open.
            d->submitting = on;
            d->button->setBusy(on);
        }),
        [confirm, firstname, lastname](Tavrel &) { return _confirmed(confirm, firstname, lastname); },
        QStringLiteral("Registrierung fehlgeschlagen."), screens::ErrorText::auth);
    const auto confirmed = co_await confirming;
    // Signed in: on to the account while this screen still lives, also when
    // it was left meanwhile.
    if (!confirmed.result || !self)
        co_return;
    QPointer<Tavrel> t(::tavrel);
    // Only an exact "no" leads straight to the main screen; any other value, including an empty
    // one, leads to the OTP screen.
    if (t && t->twofactorEnabled.value() == QLatin1String("no")) {
        // Profile and products are loaded before the main screen is built; their results are not
        // checked. The controller is checked again after the first await.
        co_await t->getProfileData();
        if (t)
            co_await t->getProducts();
        ui::Navigator::instance().replaceAll(createScreen(Destination::main));
    } else {
        ui::Navigator::instance().pushScreen(new OTPScreen);
    }
}
