#pragma once
// The root view: the window's title, the dark theme, German texts, and the
// screen stack whose first screen is always the start screen.

#include "engine/channel.h"

#include <QCoroTask>
#include <QUrl>
#include <QVariantMap>
#include <QWidget>

#include <functional>

class MyApp : public QWidget {
    Q_OBJECT
public:
    explicit MyApp(QWidget *parent = nullptr);
    ~MyApp() override;

    // Builds the root view inside the engine view (or as a window of its own
    // when there is none) and shows the home screen.
    static MyApp *run();
    static MyApp *instance();

    // The dark theme, the toolkit's German texts and the German locale for the
    // whole application. The entry installs it before anything is painted;
    // a root view created without the entry installs it itself.
    static void installLook();

    // Started when the root view is created, without waiting.
    QCoro::Task<void> loadFirebase();
    QCoro::Task<void> _initDeepLinks();
    QCoro::Task<void> _checkPendingStaffLoginApprovalsOnStart();
    // Nothing to check: staff-login approvals are not handled by the client.
    void _checkPendingStaffLoginApprovals() {}

    // The deep-link source and its subscription (inactive until subscribed).
    engine::MethodChannel m_appLinks;
    engine::EventSubscription m_deepLinkSubscription;

    // Push messages and deep links (my_app_push.cpp).
    void _handleForegroundMessage(const QVariantMap &message);
    void _showNewTicketAlert(const QString &ticketId);
    QCoro::Task<void> _openTicketFromPush(QVariantMap message);
    void _handleDeepLink(const QUrl &link);
    // Reloads the balance until it differs from the one the link found.
    QCoro::Task<void> _confirmTopUp(double before);
    // Tapped notifications and foreground messages (inactive without a token).
    engine::EventSubscription m_openedMessageSubscription;
    engine::EventSubscription m_foregroundMessageSubscription;

private:
    void onApplicationStateChanged(Qt::ApplicationState state);
    // A link is being handled: later ones are dropped until it is done.
    bool m_linkInHand = false;
    QCoro::Task<void> _openTopUp();
    QCoro::Task<void> _pushAdminTicket(QString ticketId);
};
