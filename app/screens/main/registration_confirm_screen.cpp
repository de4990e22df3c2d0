#include "screens/main/registration_confirm_screen.h"

#include "main.h"
#include "screens/main/components/flat_app_bar.h"
#include "screens/main/components/is_screen_open.h"
#include "screens/main/components/logo_image.h"
#include "screens/main/main_screen_factory.h"
#include "screens/main/otp_screen.h"
#include "screens/main/register_screen.h"
#include "theme/app_theme.h"
#include "theme/icons.h"
#include "ui/navigator.h"
#include "ui/overlays.h"
#include "ui/spinner.h"
#include "widget/max_content_width.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// Each field's hint and leading icon.
QLineEdit *_fieldDecoration(QLineEdit *edit, const QString &hint, const QString &icon)
{
    edit->setPlaceholderText(hint);
    edit->setAccessibleName(hint);
    edit->setMinimumHeight(52);
    edit->addAction(icons::icon(icon, theme::white(0.7), 22), QLineEdit::LeadingPosition);
    return edit;
}

} // namespace

struct RegistrationConfirmScreen::State {
    QLineEdit *firstname = nullptr;
    QLineEdit *lastname = nullptr;
    QLineEdit *email = nullptr;
    QCheckBox *terms = nullptr;
    ui::BusyButton *button = nullptr;
    bool submitting = false;
};

RegistrationConfirmScreen::RegistrationConfirmScreen(OnConfirm confirm, QWidget *parent)
    : QWidget(parent), onConfirm(std::move(confirm)), d(std::make_unique<State>())
{
    setObjectName(QStringLiteral("registrationConfirmScreen"));
    QPointer<Tavrel> t(::tavrel);

    auto *column = new QWidget;
    auto *v = new QVBoxLayout(column);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    v->addWidget(new LogoImage(200), 0, Qt::AlignHCenter);
    auto *intro = new QLabel(QStringLiteral("Für dieses Konto wurde noch kein Tavrel-Account gefunden. "
                                            "Bitte bestätige die Angaben, um eins zu erstellen."));
    intro->setObjectName(QStringLiteral("confirmIntro"));
    intro->setWordWrap(true);
    intro->setAlignment(Qt::AlignCenter);
    intro->setProperty("muted", true);
    v->addWidget(intro);
    v->addSpacing(24);

    d->firstname = _fieldDecoration(new QLineEdit(t ? t->providerFirstname : QString()), QStringLiteral("Vorname"),
                                    QStringLiteral("person"));
    d->firstname->setObjectName(QStringLiteral("confirmFirstname"));
    v->addWidget(d->firstname);
    v->addSpacing(15);
    d->lastname = _fieldDecoration(new QLineEdit(t ? t->providerLastname : QString()), QStringLiteral("Nachname"),
                                   QStringLiteral("person_outline"));
    d->lastname->setObjectName(QStringLiteral("confirmLastname"));
    v->addWidget(d->lastname);
    v->addSpacing(15);
    d->email = _fieldDecoration(new QLineEdit(t ? t->providerEmail : QString()), QStringLiteral("E-Mail"),
                                QStringLiteral("email"));
    d->email->setObjectName(QStringLiteral("confirmEmail"));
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

    auto *content = new QWidget;
    auto *cv = new QVBoxLayout(content);
    cv->setContentsMargins(16, 16, 16, 24);
    cv->addStretch(1);
    cv->addWidget(new MaxContentWidth(column, 480));
    cv->addStretch(1);
    auto *scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setWidget(content);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(new FlatAppBar(QString(), [] { ui::Navigator::instance().back(); }));
    layout->addWidget(scroll, 1);

    setTabOrder(d->firstname, d->lastname);
    setTabOrder(d->lastname, d->terms);
    setTabOrder(d->terms, d->button);
    setFocusProxy(d->firstname);
    connect(d->button, &QPushButton::clicked, this, [this] { _submit(); });
}

RegistrationConfirmScreen::~RegistrationConfirmScreen() = default;

bool RegistrationConfirmScreen::isSubmitting() const { return d->submitting; }

QCoro::Task<void> RegistrationConfirmScreen::_submit()
{
    if (!d->terms->isChecked()) {
        showTermsWarning();
        co_return;
    }
    QPointer<RegistrationConfirmScreen> self(this);
    d->submitting = true;
    d->button->setBusy(true);
    const OnConfirm confirm = onConfirm;
    const QString firstname = d->firstname->text().trimmed();
    const QString lastname = d->lastname->text().trimmed();
    const AuthResult result = confirm ? co_await confirm(firstname, lastname) : AuthResult::failure;
    if (!self)
        co_return;
    d->submitting = false;
    d->button->setBusy(false);

    QPointer<Tavrel> t(::tavrel);
    if (result == AuthResult::success) {
        if (t && t->twofactorEnabled.value() == QLatin1String("no")) {
            co_await t->getProfileData();
            if (t)
                co_await t->getProducts();
            ui::Navigator::instance().replaceAll(createMainScreen());
        } else {
            ui::Navigator::instance().pushScreen(new OTPScreen);
        }
        co_return;
    }
    if (!isScreenOpen(self))
        co_return;
    ui::AlertOptions o;
    o.type = ui::AlertType::Error;
    o.title = QStringLiteral("Fehler");
    o.text = t && t->authError ? *t->authError : QStringLiteral("Registrierung fehlgeschlagen.");
    ui::showAlert(o);
}
