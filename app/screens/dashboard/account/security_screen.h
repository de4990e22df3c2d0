#pragma once
// Where the account is signed in: app sessions, web sessions and the last
// sign-ins; single and group sign-outs, each followed by a fresh read.

#include "ui/page.h"

#include <QCoroTask>
#include <QList>

class QLabel;
class QStackedWidget;
class QVBoxLayout;

namespace ui {
class RefreshScrollArea;
class RowsView;
template <class T> class RowModel;
} // namespace ui

struct WebSession {
    QString id;
    QString userAgent; // none: "Unbekanntes Gerät"
    bool hasUserAgent = false;
    QString ipAddress;
};

struct AppSession {
    QString id; // the server's value as text
    QString name;
    bool hasName = false;
    bool isCurrentDevice = false;
    QString lastUsed; // last_used_at, else created_at
};

struct LoginHistoryEntry {
    QString ipAddress;
    QString loggedInAt;
    bool operator==(const LoginHistoryEntry &) const = default;
};

class SecurityScreen : public ui::Page {
    Q_OBJECT
public:
    explicit SecurityScreen(QWidget *parent = nullptr);

    QCoro::Task<void> _load();
    QCoro::Task<void> _revokeSession(QString id);
    QCoro::Task<void> _revokeAll();
    QCoro::Task<void> _revokeAppSession(QString id);
    QCoro::Task<void> _revokeOtherAppSessions();

    bool isLoading() const { return m_loading; }
    bool hasFailed() const { return m_failed; }
    const QList<WebSession> &webSessions() const { return m_webSessions; }
    const QList<AppSession> &appSessions() const { return m_appSessions; }
    ui::RowModel<LoginHistoryEntry> *historyModel() const { return m_history; }

    // The line of a history entry: address, " · ", date.
    static QString historyText(const LoginHistoryEntry &entry);

private:
    enum class Group { otherApps, allWeb };
    void confirmGroup(Group group);
    QCoro::Task<void> revokeGroup(Group group);
    void showState();
    void fillLists();

    bool m_loading = true;
    bool m_failed = false;
    int m_loads = 0;
    QList<WebSession> m_webSessions;
    QList<AppSession> m_appSessions;

    QStackedWidget *m_pages;
    ui::RefreshScrollArea *m_area;
    QVBoxLayout *m_appList;
    QVBoxLayout *m_webList;
    ui::RowsView *m_historyView;
    ui::RowModel<LoginHistoryEntry> *m_history;
    QLabel *m_historyEmpty;
};
