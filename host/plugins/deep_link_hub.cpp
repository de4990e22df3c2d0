/*
 * Keeps one process-wide hub that carries app links from the command line and from later starts to
 * listeners. deliver offers each link to the registered interceptors in id order before emitting
 * linkReceived, so an interceptor that returns true keeps that link from the signal.
 */
#include "deep_link_hub.h"

#include <QUrl>

namespace plugins {

DeepLinkHub::DeepLinkHub(QObject *parent) : QObject(parent) {}

DeepLinkHub *DeepLinkHub::instance()
{
    static DeepLinkHub *hub = new DeepLinkHub; // lives as long as the process
    return hub;
}

bool DeepLinkHub::isAppLink(const QString &text)
{
    const QUrl url(text.trimmed(), QUrl::StrictMode);
    return url.isValid() && url.scheme().compare(QLatin1String("tavrel"), Qt::CaseInsensitive) == 0;
}

QString DeepLinkHub::linkFromArguments(const QStringList &arguments)
{
    // Index 0 is the program itself.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        if (isAppLink(arguments.at(i)))
            return arguments.at(i).trimmed();
    }
    return {};
}

void DeepLinkHub::deliver(const QString &link)
{
    const auto interceptors = m_interceptors; // one may remove itself
    for (const auto &[id, intercept] : interceptors) {
        // The loop walks the copy, and each id is checked against the live map, so an interceptor
        // removed by an earlier one is skipped.
        if (m_interceptors.count(id) && intercept(link))
            return;
    }
    emit linkReceived(link);
}

int DeepLinkHub::addInterceptor(Interceptor interceptor)
{
    const int id = m_nextId++;
    m_interceptors.emplace(id, std::move(interceptor));
    return id;
}

void DeepLinkHub::removeInterceptor(int id) { m_interceptors.erase(id); }

} // namespace plugins
