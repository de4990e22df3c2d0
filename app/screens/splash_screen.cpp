/*
 * Implements the start screen, which shows a logo, spinner and text while a start sequence runs
 * apart from the widget. The sequence checks the internet and the backend, then the session
 * alongside the biometric status. It asks for local authentication when the lock is on and reloads
 * account data. Then it replaces the navigation stack with the main or the login screen. A
 * connectivity failure shows an alert whose retry starts over with a new splash screen.
 * _markSplashNavigationDone completes the shared signal after either screen has been set.
 */
#include "screens/splash_screen.h"

#include "main.h"
#include "models/auth.h"
#include "screens/main/components/logo_image.h"
#include "screens/destinations.h"
#include "tavrel.h"
#include "theme/app_theme.h"
#include "ui/navigator.h"
#include "ui/overlays.h"
#include "ui/spinner.h"

#include <QLabel>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

namespace {

void showConnectivityAlert(const QString &title, const QString &text)
{
    ui::AlertOptions o;
    o.type = ui::AlertType::Error;
    o.title = title;
    o.text = text;
    o.confirmText = QStringLiteral("Erneut versuchen");
    // Not dismissible, so the retry button is the only way on.
    o.dismissible = false;
    // A new start screen replaces everything, this alert included.
    o.onConfirm = [] { ui::Navigator::instance().replaceAll(new SplashScreen); };
    ui::showAlert(o);
}

// Runs apart from the widget: a start screen replaced meanwhile (say by a
// deep link) shows no alert, but the sequence still navigates at its end.
QCoro::Task<void> runStartSequence(QPointer<SplashScreen> screen)
{
    // On this path nothing navigates and splashNavigationDone is not completed; only the alert's
    // retry moves on.
    if (!co_await hasInternet()) {
        if (screen && screen->isOpen())
            showConnectivityAlert(QStringLiteral("Keine Internetverbindung"),
                                  QStringLiteral("Bitte überprüfe deine Internetverbindung"));
        co_return;
    }

    QPointer<Tavrel> t(::tavrel);
    // With the controller gone, an empty base URL is passed to isAPIOnline.
    const QString baseUrl = t ? t->baseUrl() : QString();
    if (!co_await isAPIOnline(baseUrl)) {
        if (screen && screen->isOpen())
            showConnectivityAlert(QStringLiteral("Fehler beim Verbinden mit dem Server"),
                                  QStringLiteral("Es ist ein Fehler beim Verbinden mit dem Server aufgetreten. "
                                                 "Bitte versuche es später erneut."));
        co_return;
    }

    bool signedIn = false;
    if (t) {
        // The session check and the biometric query overlap.
        QCoro::Task<std::optional<bool>> check = t->isLoggedIn();
        // The session check was started on the line above and is awaited only after this call, so
        // the two run at the same time.
        co_await t->getBiometricStatus();
        // A failed check (no value) is treated as signed out.
        signedIn = (co_await std::move(check)).value_or(false);
    }

    if (signedIn && t) {
        if (t->biometricsOn.value()) {
            QPointer<Auth> a(::auth);
            // A missing Auth object or a failed authentication clears the session and stores
            // before going to the login screen.
            const bool owner = a ? co_await a->authenticate() : false;
            if (!owner) {
                if (t)
                    co_await t->reset();
                ui::Navigator::instance().replaceAll(createScreen(Destination::login));
                SplashScreen::_markSplashNavigationDone();
                co_return;
            }
        }
        // Results are not looked at: the main screen opens anyway.
        if (t)
            co_await t->getProfileData();
        if (t)
            co_await t->getProducts();
        if (t)
            co_await t->getAffiliateData();
        ui::Navigator::instance().replaceAll(createScreen(Destination::main));
    } else {
        ui::Navigator::instance().replaceAll(createScreen(Destination::login));
    }
    SplashScreen::_markSplashNavigationDone();
}

} // namespace

SplashScreen::SplashScreen(QWidget *parent)
    : ui::Page(Options{.titleBar = false, .maxWidth = 0, .centered = true, .margins = {24, 24, 24, 24}}, parent)
{
    setObjectName(QStringLiteral("startScreen"));
    QVBoxLayout *v = content();
    v->addWidget(new LogoImage(248), 0, Qt::AlignHCenter);
    auto *spinner = new ui::Spinner(36);
    spinner->setObjectName(QStringLiteral("splashProgress"));
    v->addWidget(spinner, 0, Qt::AlignHCenter);
    v->addSpacing(20);
    auto *text = new QLabel(QStringLiteral("Daten werden geladen, bitte warten..."));
    text->setObjectName(QStringLiteral("splashText"));
    text->setAlignment(Qt::AlignCenter);
    text->setWordWrap(true);
    text->setProperty("muted", true);
    v->addWidget(text);

    // After a wait of zero: on a later turn of the loop, once shown.
    QPointer<SplashScreen> self(this);
    // qApp is the timer's context, so the call still happens if this screen was destroyed first;
    // runStartSequence then gets a null pointer and shows no alert.
    QTimer::singleShot(0, qApp, [self] { runStartSequence(self); });
}

void SplashScreen::_markSplashNavigationDone()
{
    // Completes the signal at most once, even though every later splash screen calls this again.
    if (!splashNavigationDone().isCompleted())
        splashNavigationDone().complete();
}
