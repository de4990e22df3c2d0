#pragma once
// The HTTP client of every backend operation: forwards each request to the
// inner QNetworkAccessManager and turns 503 replies into the one shared
// "Wartungsmodus" alert.

#include "api/http.h"
#include "wait_list.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>

#include <memory>

#include <QNetworkAccessManager>

// The alert being shown; waiters keep it alive and check done themselves,
// since a signal awaited after it fired would never resume.
class PendingMaintenanceAlert : public QObject {
    Q_OBJECT
public:
    bool done = false;
    void finish()
    {
        done = true;
        emit finished();
    }
signals:
    void finished();
};

class MaintenanceAwareClient : public QObject {
    Q_OBJECT
public:
    // Takes ownership of inner when it has no parent. nullptr: a client of its own.
    explicit MaintenanceAwareClient(QNetworkAccessManager *inner = nullptr, QObject *parent = nullptr);
    ~MaintenanceAwareClient() override;

    // Forwards the request; a 503 reply shows (or joins) the maintenance alert
    // and then ends as a transport failure.
    QCoro::Task<api::HttpResponse> send(api::HttpRequest request);
    void close();
    // For the owner going away: sends nothing more, cuts off what is on the
    // wire and ends every send under way with a transport failure, before
    // this returns, so no caller stays suspended on a client that is gone.
    void shutDown();
    // The window is closing: the alert that is up closes (its sends end as
    // failures) and a 503 from now on shows none; requests still go out.
    void beginClosing();
    // The window is back: a 503 shows its alert again.
    void endClosing() { m_closing = false; }

    bool maintenanceAlertPending() const { return m_pending != nullptr; }

    QNetworkAccessManager *inner() const { return m_inner; }

    // A QNetworkAccessManager without cookies that follows no redirect itself
    // (sendRaw follows those of reads within the origin).
    static QNetworkAccessManager *createPlatformClient(QObject *parent = nullptr);
    // Sends without the maintenance handling (the start-up probe uses this).
    // Every request goes out once: no resend after a dropped connection (HEAD,
    // used by the probe only, excepted), and a write's 3xx reply is its
    // answer; GET and HEAD follow same-origin redirects.
    static QCoro::Task<api::HttpResponse> sendRaw(QNetworkAccessManager *nam, api::HttpRequest request);

    static const QString kMaintenanceTitle;
    static const QString kMaintenanceFallbackText;

private:
    // Shows the alert and makes it the pending one; done at once without a view.
    std::shared_ptr<PendingMaintenanceAlert> startMaintenanceAlert(const QByteArray &body);

    QPointer<QNetworkAccessManager> m_inner;
    std::shared_ptr<PendingMaintenanceAlert> m_pending;
    QPointer<QObject> m_pendingDialog; // the alert's handle
    // Sends waiting for a maintenance alert to close; woken by every close.
    WaitList m_alertWaiters;
    bool m_shutDown = false;
    bool m_closing = false;
};
