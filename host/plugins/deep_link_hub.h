#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>

namespace plugins {

// Where the application's own links arrive: the one that started the process
// and those handed over later by a second start. A pending web-authentication
// session may claim a link first; claimed links are not delivered as deep links.
class DeepLinkHub : public QObject {
    Q_OBJECT
public:
    using Interceptor = std::function<bool(const QString &link)>;

    explicit DeepLinkHub(QObject *parent = nullptr);

    // The process-wide hub the host feeds.
    static DeepLinkHub *instance();

    // A link of the "tavrel" scheme, in any letter case.
    static bool isAppLink(const QString &text);
    // The first argument after the program that is an app link, or empty.
    static QString linkFromArguments(const QStringList &arguments);

    void setInitialLink(const QString &link) { m_initialLink = link; }
    QString initialLink() const { return m_initialLink; }

    // Offers the link to the interceptors, then delivers it.
    void deliver(const QString &link);

    int addInterceptor(Interceptor interceptor);
    void removeInterceptor(int id);

signals:
    void linkReceived(const QString &link);

private:
    QString m_initialLink;
    std::map<int, Interceptor> m_interceptors;
    int m_nextId = 1;
};

} // namespace plugins
