/*
 * Builds the second-factor page: a logo, a code field checked live and a sign-in button. _submit
 * validates the code and sends it as typed to twofactorLogin through screens::write. Its owner
 * handler puts the focus back in the field and then shows the error. On success it pushes the
 * start destination and shows a welcome toast.
 */
#include "screens/main/otp_screen.h"

#include "main.h"
#include "screens/main/components/logo_image.h"
#include "screens/destinations.h"
#include "screens/screen_cycle.h"
#include "tavrel.h"
#include "ui/input_field.h"
#include "ui/navigator.h"
#include "ui/overlays.h"
#include "ui/validated_field.h"

#include <QPushButton>
#include <QVBoxLayout>

using ui::ValidatedField;

OTPScreen::OTPScreen(QWidget *parent) : ui::Page(Options{.centered = true}, parent)
{
    setObjectName(QStringLiteral("otpScreen"));
    QVBoxLayout *v = content();
    v->addWidget(new LogoImage(248), 0, Qt::AlignHCenter);
    v->addSpacing(15);

    m_code = new ValidatedField(QStringLiteral("2 Faktor Code"), QStringLiteral("vpn_key"));
    m_code->setObjectName(QStringLiteral("codeField"));
    // The code shows in clear text, and the one-time-code hint asks the platform to offer a
    // received code.
    m_code->setSecret(false);
    m_code->setAutofillHints({QStringLiteral("one-time-code")});
    m_code->setValidator(&OTPScreen::validateCode, ValidatedField::Mode::Live);
    v->addWidget(m_code);
    v->addSpacing(16);

    // Always enabled, no busy state: a second press sends a second request.
    m_button = new QPushButton(QStringLiteral("Einloggen"));
    m_button->setObjectName(QStringLiteral("otpButton"));
    m_button->setMinimumHeight(44);
    m_button->setAutoDefault(false);
    v->addWidget(m_button);
    setFocusProxy(m_code->edit());
    setTabOrder(m_code->edit(), m_button);

    // Enter in the code field submits nothing; only the button does.
    connect(m_button, &QPushButton::clicked, this, [this] { _submit(); });
}

QString OTPScreen::validateCode(const QString &code)
{
    if (code.isEmpty())
        return QStringLiteral("Bitte gebe einen 2FA Code ein");
    // The only check is a minimum length: "12345" fails, while "123456" and anything longer pass,
    // digits or not.
    if (code.size() < 6)
        return QStringLiteral("Dein 2FA Code muss mindestens 6 Zeichen lang sein");
    return {};
}

QCoro::Task<void> OTPScreen::_submit()
{
    if (!m_code->validate())
        co_return;
    const QString code = m_code->text(); // as typed
    // The field takes the focus back before the alert opens over it.
    const screens::Owner owner(this, [this](const QString &text) {
        m_code->edit()->setFocus();
        showError(std::nullopt, text);
    });
    auto signingIn = screens::write(
        owner, screens::noBusy(), [code](Tavrel &t) { return t.twofactorLogin(code); },
        QStringLiteral("Falscher 2FA Code"), screens::ErrorText::auth);
    const auto signedIn = co_await signingIn;
    // Without a result the page stays as it is, and the error has already gone through the owner's
    // handler.
    if (!signedIn.result)
        co_return;
    // Pushed rather than replacing the stack, so this page stays beneath the start screen.
    ui::Navigator::instance().pushScreen(createScreen(Destination::start));
    ui::showTopToast(QStringLiteral("Login erfolgreich. Willkommen!"));
}
