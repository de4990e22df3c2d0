// Push-message and deep-link handling of the root view.

#include "my_app.h"

#include "clock.h"
#include "constants.h"
#include "main.h"
#include "platform/device_token.h"
#include "platform/platform.h"
#include "screens/destinations.h"
#include "tavrel.h"
#include "theme/app_theme.h"
#include "ui/navigator.h"
#include "ui/plain_text.h"
#include "ui/unsaved_input.h"

#include <QWidget>

#include "ui/overlays.h"

#include "engine/channels.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QUrlQuery>
#include <QVBoxLayout>

namespace ch = engine::channels;

namespace {

QString textMember(const QVariantMap &map, const char *key)
{
    const QVariant value = map.value(QLatin1String(key));
    return value.canConvert<QString>() ? value.toString() : QString();
}

QLabel *dialogLabel(const QString &text, const char *name, const char *style)
{
    auto *l = new QLabel(ui::shownText(text));
    l->setObjectName(QLatin1String(name));
    l->setProperty("textStyle", style);
    l->setTextFormat(Qt::PlainText); // message texts are shown, never interpreted
    l->setWordWrap(true);
    l->setAlignment(Qt::AlignHCenter);
    l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    l->setVisible(!text.isEmpty());
    return l;
}

// The push dialog: title, text, the code in 22-point bold and "Ok". Only its
// button closes it.
void showPushDialog(const QString &title, const QString &text, const QString &code)
{
    if (!ui::Navigator::instance().hasView())
        return;
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("pushDialog"));
    auto *col = new QVBoxLayout(content);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(12);
    col->addWidget(dialogLabel(title, "pushDialogTitle", "titleLarge"));
    col->addWidget(dialogLabel(text, "pushDialogText", "bodyMedium"));
    QLabel *codeLabel = dialogLabel(code, "pushDialogCode", "titleLarge");
    // A style sheet, so the text style's font does not override it.
    codeLabel->setStyleSheet(QStringLiteral("font-size: 22pt; font-weight: bold;"));
    col->addWidget(codeLabel);
    auto *row = new QHBoxLayout;
    row->addStretch();
    auto *ok = new QPushButton(QStringLiteral("Ok"));
    ok->setObjectName(QStringLiteral("pushDialogOk"));
    ok->setProperty("kind", "text");
    ok->setCursor(Qt::PointingHandCursor);
    row->addWidget(ok);
    col->addLayout(row);

    ui::Dialog dialog = ui::showDialog(content, false);
    if (!dialog)
        return;
    std::weak_ptr<ui::DialogHandle> weak = dialog;
    QObject::connect(ok, &QPushButton::clicked, ok, [weak] {
        if (auto h = weak.lock())
            h->close(ui::DialogOutcome::Confirmed);
    });
    ok->setFocus();
}

// The outcome of a top-up: the new balance, or that the payment is still
// being processed.
void showTopUpAlert(bool changed, double money)
{
    if (!ui::Navigator::instance().hasView())
        return;
    ui::AlertOptions o;
    if (changed) {
        o.type = ui::AlertType::Success;
        o.title = QStringLiteral("Erfolgreich");
        o.text = QStringLiteral("Dein Guthaben wurde aufgeladen. Neuer Kontostand: ") + QString::number(money, 'f', 2)
                 + QStringLiteral("€");
    } else {
        o.type = ui::AlertType::Warning;
        o.title = QStringLiteral("Wird noch verarbeitet");
        o.text = QStringLiteral("Deine Zahlung wird noch verarbeitet. Dein Guthaben aktualisiert sich in Kürze "
                                "automatisch.");
    }
    ui::showAlert(o);
}

} // namespace


// ---------------------------------------------------------------------------
// Push messages

QCoro::Task<void> MyApp::loadFirebase()
{
    QPointer<MyApp> self(this);
    const engine::MethodChannel messaging = platform::channel(ch::FirebaseMessaging);

    const QVariantMap permission{{QStringLiteral("alert"), true},
                                 {QStringLiteral("badge"), true},
                                 {QStringLiteral("sound"), true}};
    const engine::MethodResult asked = co_await messaging.invoke(QStringLiteral("requestPermission"), permission);
    // A refusal is left to the token; a failure ends the set-up for this run.
    if (!self || !asked.ok())
        co_return;

    const std::optional<QString> token = co_await platform::deviceToken();
    if (!self || !token)
        co_return;

    engine::BinaryMessenger *messenger = platform::messenger();
    m_openedMessageSubscription = engine::EventSubscription(messenger, ch::FirebaseMessagingOpened,
                                                           [self](const QVariant &message) {
                                                               if (self)
                                                                   self->_openTicketFromPush(message.toMap());
                                                           });

    const engine::MethodResult launching = co_await messaging.invoke(QStringLiteral("getInitialMessage"));
    if (!self || !launching.ok())
        co_return;
    if (launching.value.typeId() == QMetaType::QVariantMap) {
        co_await splashNavigationDone().wait(this);
        if (!self)
            co_return;
        co_await _openTicketFromPush(launching.value.toMap());
        if (!self)
            co_return;
    }

    // Only now: foreground messages before this point are not handled.
    m_foregroundMessageSubscription = engine::EventSubscription(messenger, ch::FirebaseMessagingForeground,
                                                               [self](const QVariant &message) {
                                                                   if (self)
                                                                       self->_handleForegroundMessage(message.toMap());
                                                               });
}

void MyApp::_handleForegroundMessage(const QVariantMap &message)
{
    const QVariantMap data = message.value(QStringLiteral("data")).toMap();
    const QString type = textMember(data, "type");
    if (type == QLatin1String("new_ticket")) {
        _showNewTicketAlert(textMember(data, "ticket_id"));
        return;
    }
    if (type == QLatin1String("staff_login_approval"))
        return;
    const QVariant notificationPart = message.value(QStringLiteral("notification"));
    if (notificationPart.typeId() != QMetaType::QVariantMap)
        return;
    const QVariantMap notification = notificationPart.toMap();
    const QString title = textMember(notification, "title");
    const QString code = textMember(data, "code");
    // A second-factor code is wanted even right after a renewal.
    if (!title.isEmpty() && !code.isEmpty()) {
        showPushDialog(title, QStringLiteral("Dein 2FA Code lautet: "), code);
        return;
    }
    if (::tavrel && ::tavrel->shouldSuppressPushDialog())
        return;
    showPushDialog(title, textMember(notification, "body"), code);
}

void MyApp::_showNewTicketAlert(const QString &ticketId)
{
    if (ticketId.isEmpty() || !ui::Navigator::instance().hasView())
        return;
    QPointer<MyApp> self(this);
    ui::AlertOptions o;
    o.type = ui::AlertType::Confirm;
    o.title = QStringLiteral("Neues Ticket");
    o.text = QStringLiteral("Ein neues Support-Ticket ist eingegangen.");
    o.confirmText = QStringLiteral("Ansehen");
    o.confirmColor = theme::kGreen;
    o.cancelText = QStringLiteral("Später");
    o.cancelTextColor = theme::kWhite;
    o.onConfirmWithHandle = [self, ticketId](ui::DialogHandle &handle) {
        handle.close(ui::DialogOutcome::Confirmed);
        if (self)
            self->_pushAdminTicket(ticketId);
    };
    ui::showAlert(o);
}

QCoro::Task<void> MyApp::_openTicketFromPush(QVariantMap message)
{
    const QVariantMap data = message.value(QStringLiteral("data")).toMap();
    const QString ticketId = textMember(data, "ticket_id");
    if (textMember(data, "type") != QLatin1String("new_ticket") || ticketId.isEmpty())
        co_return;
    co_await _pushAdminTicket(ticketId);
}

QCoro::Task<void> MyApp::_pushAdminTicket(QString ticketId)
{
    QPointer<MyApp> self(this);
    // Nothing opens past the start screen's owner check.
    co_await splashNavigationDone().wait(this);
    if (!self || !ui::Navigator::instance().hasView())
        co_return;
    // The id is outside input: the ticket operations put it into their
    // paths as one encoded segment.
    if (QWidget *screen = createScreen(Destination::adminTicketDetail, ticketId))
        ui::Navigator::instance().pushScreen(screen);
}

// ---------------------------------------------------------------------------
// Deep links

QCoro::Task<void> MyApp::_initDeepLinks()
{
    QPointer<MyApp> self(this);
    const engine::MethodResult initial = co_await m_appLinks.invoke(QStringLiteral("getInitialLink"));
    if (!self)
        co_return;
    if (initial.ok() && initial.value.typeId() == QMetaType::QString)
        _handleDeepLink(QUrl(initial.value.toString()));

    m_deepLinkSubscription = engine::EventSubscription(m_appLinks.messenger(), ch::DeepLinkEvents,
                                                      [self](const QVariant &link) {
                                                          if (self && link.typeId() == QMetaType::QString)
                                                              self->_handleDeepLink(QUrl(link.toString()));
                                                      });
}

void MyApp::_handleDeepLink(const QUrl &link)
{
    if (!link.isValid() || link.scheme() != QLatin1String("tavrel"))
        return;
    // Any web page can send links, dozens a second: one is handled at a time
    // and the others are dropped meanwhile.
    if (m_linkInHand)
        return;
    const QString host = link.host();
    if (host == QLatin1String("topup")) {
        _openTopUp();
    } else if (host == QLatin1String("register")) {
        const QString ref = QUrlQuery(link).queryItemValue(QStringLiteral("ref"), QUrl::FullyDecoded);
        if (!ref.isEmpty() && ::tavrel)
            ::tavrel->referralCode = ref; // not saved: only for this run
    }
    // "discord-callback" belongs to the login screen's session; others mean nothing.
}

QCoro::Task<void> MyApp::_openTopUp()
{
    QPointer<MyApp> self(this);
    m_linkInHand = true;
    const auto handled = qScopeGuard([self] {
        if (self)
            self->m_linkInHand = false;
    });
    // The balance as the link finds it: a reload that lands during the
    // session check or the question (the top-up screen's own, say) already
    // tells of the payment.
    const double before = ::tavrel ? ::tavrel->money.value() : 0.0;
    // Any web page can open this link: it waits for the start screen's owner
    // check and opens the main screen only for a signed-in user.
    co_await splashNavigationDone().wait(this);
    QPointer<Tavrel> t(::tavrel);
    if (!self || !t)
        co_return;
    const std::optional<bool> signedIn = co_await t->isLoggedIn();
    if (!self || !t)
        co_return;
    if (!signedIn) {
        // The check failed (network, maintenance): whether anyone is signed in
        // is unknown, so nothing opens, but after a payment the user still
        // hears that it is on its way.
        showTopUpAlert(false, t->money.value());
        co_return;
    }
    if (!*signedIn)
        co_return;
    // Replacing the stack would throw away what the user typed: only when
    // they say so.
    const QString question = QStringLiteral("Nach der Zahlung öffnet sich die Übersicht. Was du eingegeben und "
                                            "noch nicht gespeichert oder gesendet hast, geht dabei verloren.");
    const bool discard = co_await ui::mayDiscardScreens(question);
    if (!self)
        co_return;
    // Kept or not, the screens do not decide whether the user hears of the
    // payment.
    if (discard)
        ui::Navigator::instance().replaceAll(createScreen(Destination::main));
    co_await _confirmTopUp(before);
}

QCoro::Task<void> MyApp::_confirmTopUp(double before)
{
    QPointer<MyApp> self(this);
    QPointer<Tavrel> t(::tavrel);
    if (!t)
        co_return;
    bool changed = false;
    for (const int delay : balancePollDelays) {
        if (delay > 0)
            co_await timing::sleep(delay);
        if (!t)
            co_return;
        co_await t->getProfileData(); // a failed reload counts as unchanged
        if (!t)
            co_return;
        if (t->money.value() != before) {
            changed = true;
            break;
        }
    }
    if (!self)
        co_return;
    showTopUpAlert(changed, t->money.value());
}
