#include "screens/main/otp_screen.h"

#include "screens/main/components/centered_page.h"
#include "screens/main/components/is_screen_open.h"
#include "screens/main/components/logo_image.h"
#include "screens/main/components/validated_field.h"
#include "screens/splash_screen.h"
#include "tavrel.h"
#include "main.h"
#include "ui/navigator.h"
#include "ui/overlays.h"

#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

OTPScreen::OTPScreen(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("otpScreen"));
    auto *column = new QWidget;
    auto *v = new QVBoxLayout(column);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    v->addWidget(new LogoImage(248), 0, Qt::AlignHCenter);
    v->addSpacing(15);

    _code = new ValidatedField(QStringLiteral("2 Faktor Code"), QStringLiteral("vpn_key"));
    _code->setObjectName(QStringLiteral("codeField"));
    _code->setSecret(false);
    _code->setAutofillHints({QStringLiteral("one-time-code")});
    _code->setValidator(&OTPScreen::validateCode, ValidatedField::Mode::Live);
    v->addWidget(_code);
    v->addSpacing(16);

    // Always enabled: a second press sends a second request.
    _button = new QPushButton(QStringLiteral("Einloggen"));
    _button->setObjectName(QStringLiteral("otpButton"));
    _button->setMinimumHeight(44);
    _button->setAutoDefault(false);
    v->addWidget(_button);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new CenteredPage(column, false));
    setFocusProxy(_code->edit());
    setTabOrder(_code->edit(), _button);

    // Enter in the code field submits nothing; only the button does.
    connect(_button, &QPushButton::clicked, this, [this] { _submit(); });
}

QString OTPScreen::validateCode(const QString &code)
{
    if (code.isEmpty())
        return QStringLiteral("Bitte gebe einen 2FA Code ein");
    if (code.size() < 6)
        return QStringLiteral("Dein 2FA Code muss mindestens 6 Zeichen lang sein");
    return {};
}

QCoro::Task<void> OTPScreen::_submit()
{
    if (!_code->validate())
        co_return;
    QPointer<OTPScreen> self(this);
    const QString code = _code->text(); // as typed
    QPointer<Tavrel> t(::tavrel);
    const bool ok = t ? co_await t->twofactorLogin(code) : false;
    if (ok) {
        ui::Navigator::instance().pushScreen(new SplashScreen);
        ui::showTopToast(QStringLiteral("Login erfolgreich. Willkommen!"));
        co_return;
    }
    if (!isScreenOpen(self))
        co_return;
    ui::AlertOptions o;
    o.type = ui::AlertType::Error;
    o.title = QStringLiteral("Fehler");
    o.text = t && t->authError ? *t->authError : QStringLiteral("Falscher 2FA Code");
    ui::showAlert(o);
}
