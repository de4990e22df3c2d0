/*
 * Builds the registration form: six validated fields, a terms checkbox and a button, with Enter
 * stepping from field to field. _submit validates the fields, requires the checkbox and copies the
 * values. It then holds a Tavrel::WriteScope across the device-token wait and registerUser. On
 * success it loads the profile and then the products, replaces the whole navigation stack with the
 * main destination and shows a welcome alert.
 */
#include "screens/main/register_screen.h"

#include "main.h"
#include "platform/device_token.h"
#include "screens/main/components/logo_image.h"
#include "screens/destinations.h"
#include "tavrel.h"
#include "ui/input_field.h"
#include "ui/navigator.h"
#include "ui/overlays.h"
#include "ui/validated_field.h"

#include <QCheckBox>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

#include <optional>

using ui::ValidatedField;

// Shown by _submit only when every field has passed but the terms box is unchecked.
void showTermsWarning()
{
    ui::AlertOptions o;
    o.type = ui::AlertType::Warning;
    o.title = QStringLiteral("Bitte bestätigen");
    o.text = QStringLiteral("Bitte akzeptiere die Nutzungsbedingungen, um fortzufahren.");
    ui::showAlert(o);
}

namespace {
ValidatedField::Validator required(const QString &message)
{
    // Returns the message for empty text and an empty, valid string otherwise. A single space is
    // not empty and passes.
    return [message](const QString &text) { return text.isEmpty() ? message : QString(); };
}
} // namespace

// Non-owning pointers: adding the widgets to the layout gives them a parent widget, which deletes
// them.
struct RegisterScreen::State {
    ValidatedField *firstname, *lastname, *username, *email, *password, *repeat;
    QCheckBox *terms;
    QPushButton *button;
};

RegisterScreen::RegisterScreen(QWidget *parent)
    : ui::Page(Options{.centered = true}, parent), d(std::make_unique<State>())
{
    setObjectName(QStringLiteral("registerScreen"));
    QVBoxLayout *v = content();
    v->setSpacing(15);
    v->addWidget(new LogoImage(248), 0, Qt::AlignHCenter);

    // Each call appends to the layout, so the order of the calls below is the order on screen.
    auto field = [&](const char *name, const QString &hint, const QString &icon, const QStringList &autofill) {
        auto *f = new ValidatedField(hint, icon);
        f->setObjectName(QLatin1String(name));
        f->setAutofillHints(autofill);
        v->addWidget(f);
        return f;
    };
    d->firstname = field("firstnameField", QStringLiteral("Vorname"), QStringLiteral("person"), {QStringLiteral("given-name")});
    d->firstname->setValidator(required(QStringLiteral("Bitte gib deinen Vornamen ein")), ValidatedField::Mode::Live);
    d->lastname = field("lastnameField", QStringLiteral("Nachname"), QStringLiteral("person"), {QStringLiteral("family-name")});
    d->lastname->setValidator(required(QStringLiteral("Bitte gib deinen Nachnamen ein")), ValidatedField::Mode::Live);
    d->username = field("usernameField", QStringLiteral("Benutzername (optional)"), QStringLiteral("alternate_email"), {});
    d->username->setValidator(&RegisterScreen::validateLoginName, ValidatedField::Mode::Live);
    d->email = field("emailField", QStringLiteral("E-Mail"), QStringLiteral("email"), {QStringLiteral("email")});
    // These fields are checked only on submit and only for emptiness. Nothing here checks the
    // email's form or that the two passwords match.
    d->email->setValidator(required(QStringLiteral("Bitte gebe eine E-Mail an")), ValidatedField::Mode::OnSubmit);
    d->password = field("passwordField", QStringLiteral("Passwort"), QStringLiteral("vpn_key"), {QStringLiteral("password")});
    d->password->setSecret(true);
    d->password->setValidator(required(QStringLiteral("Bitte gebe ein Passwort an")), ValidatedField::Mode::OnSubmit);
    d->repeat = field("repeatField", QStringLiteral("Passwort wiederholen"), QStringLiteral("vpn_key"), {QStringLiteral("password")});
    d->repeat->setSecret(true);
    d->repeat->setValidator(required(QStringLiteral("Bitte gebe ein Passwort an")), ValidatedField::Mode::OnSubmit);

    d->terms = new QCheckBox(QStringLiteral("Ich akzeptiere die Nutzungsbedingungen von Tavrel."));
    d->terms->setObjectName(QStringLiteral("termsCheckbox"));
    d->terms->setStyleSheet(QStringLiteral("font-size: 13px;"));
    v->addWidget(d->terms);

    // Always enabled, no busy state: a second press sends a second request.
    d->button = new QPushButton(QStringLiteral("Registrieren"));
    d->button->setObjectName(QStringLiteral("registerSubmit"));
    d->button->setMinimumHeight(44);
    d->button->setAutoDefault(false);
    v->addWidget(d->button);

    // Enter moves through the fields; in the last one it submits.
    const QList<ValidatedField *> order{d->firstname, d->lastname, d->username, d->email, d->password, d->repeat};
    // Stops one short, so the last field is left out; its submitted signal goes to _submit below.
    for (int i = 0; i + 1 < order.size(); ++i) {
        ValidatedField *next = order[i + 1];
        connect(order[i], &ValidatedField::submitted, next, [next] { next->edit()->setFocus(); });
        setTabOrder(order[i]->edit(), next->edit());
    }
    // After the last field, Tab goes to the checkbox and then to the button.
    setTabOrder(d->repeat->edit(), d->terms);
    setTabOrder(d->terms, d->button);
    connect(d->repeat, &ValidatedField::submitted, this, [this] { _submit(); });
    connect(d->button, &QPushButton::clicked, this, [this] { _submit(); });
    setFocusProxy(d->firstname->edit());
}

RegisterScreen::~RegisterScreen() = default;

QString RegisterScreen::validateLoginName(const QString &name)
{
    // An empty name is valid because it is optional. Otherwise the prompt's rules apply: "ab"
    // fails on length and "a b c" fails on the pattern.
    if (name.isEmpty())
        return {};
    if (name.size() < 3 || name.size() > 32)
        return QStringLiteral("Benutzername muss 3-32 Zeichen lang sein");
    static const QRegularExpression pattern(QStringLiteral("^[a-zA-Z0-9_.-]+$"));
    if (!pattern.match(name).hasMatch())
        return QStringLiteral("Nur Buchstaben, Zahlen, _ . - erlaubt");
    return {};
}

QCoro::Task<void> RegisterScreen::_submit()
{
    // Fields come first, so the terms warning appears only once every field passes.
    if (!ui::validateAll({d->firstname, d->lastname, d->username, d->email, d->password, d->repeat}))
        co_return;
    if (!d->terms->isChecked()) {
        showTermsWarning();
        co_return;
    }
    QPointer<RegisterScreen> self(this);
    // Copied before the first await, so edits made during the waits change nothing. Names are
    // trimmed; the email and passwords are sent as typed.
    const QString firstname = d->firstname->text().trimmed();
    const QString lastname = d->lastname->text().trimmed();
    const QString username = d->username->text().trimmed();
    const QString email = d->email->text();
    const QString password = d->password->text();
    const QString repeat = d->repeat->text();
    const bool terms = d->terms->isChecked();

    // A write from the press on: a close during the device token's wait
    // still sends the registration and waits for its reply.
    std::optional<Tavrel::WriteScope> writing(std::in_place, ::tavrel);
    // Like the sign-ins: at most 5 seconds, then an empty token.
    const QString token = (co_await platform::deviceToken(platform::kDeviceTokenTimeoutMs)).value_or(QString());
    // The controller can be gone after the token wait, and then nothing is sent.
    QPointer<Tavrel> t(::tavrel);
    if (!t)
        co_return;
    const bool ok = co_await t->registerUser(firstname, lastname, email, password, repeat, token, terms, username);
    writing.reset(); // the reads after it do not hold a close
    // Failures were told by the controller's own dialogs.
    if (!ok || !t)
        co_return;
    // Profile and then products, each awaited, before the stack changes. t is checked again
    // because the profile load can outlive the controller.
    co_await t->getProfileData();
    if (t)
        co_await t->getProducts();
    // replaceAll drops the sign-in pages, so going back cannot return to the form.
    ui::Navigator::instance().replaceAll(createScreen(Destination::main));
    // The alert is opened after replaceAll, so it appears over the new main screen.
    ui::AlertOptions o;
    o.type = ui::AlertType::Success;
    o.title = QStringLiteral("Erfolgreich");
    o.text = QStringLiteral("Willkommen bei Tavrel!");
    ui::showAlert(o);
}
