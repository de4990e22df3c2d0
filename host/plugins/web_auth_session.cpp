/*
 * Runs a browser sign-in. authenticate opens the authorisation address through the opener and
 * hands the channel's reply to a WebAuthSession, which the deep-link hub's interceptor feeds with
 * incoming links. The session answers that reply once: with the first link that matches its
 * callback, or with TIMEOUT, CANCELED or LAUNCH_FAILED. finish is the only place the held reply is
 * called and cleared. A new authenticate cancels the one still waiting, and the plugin's
 * destructor unhooks the interceptor from the hub.
 */
#include "web_auth_session.h"

#include "deep_link_hub.h"
#include "plugin_support.h"
#include "plugins.h"

#include "engine/channels.h"
#include "engine/plugin_registry.h"

#include <QUrl>
#include <QUrlQuery>

namespace plugins {

namespace {

// Host and path alike, the query aside ("/" and no path count as one).
bool sameAddress(const QUrl &link, const QUrl &callback)
{
    // A path of "/" alone counts as no path, so a link to the host with "/" matches a callback
    // with the bare host. The host compares case-insensitively and the port exactly; two unset
    // ports are both -1 and match.
    const auto path = [](const QUrl &u) { return u.path() == QLatin1String("/") ? QString() : u.path(); };
    return link.host().compare(callback.host(), Qt::CaseInsensitive) == 0 && link.port() == callback.port()
        && path(link) == path(callback);
}

} // namespace

QUrl WebAuthSession::callbackOf(const QUrl &authorization, const QString &callbackScheme)
{
    // Fully decoded, so an escaped redirect_uri (":" as %3A, "/" as %2F) reads back as an address.
    // A missing parameter gives an empty string, and an empty QUrl is not valid.
    const QString redirect =
        QUrlQuery(authorization).queryItemValue(QStringLiteral("redirect_uri"), QUrl::FullyDecoded);
    const QUrl callback(redirect, QUrl::StrictMode);
    // A redirect to an https page or to another scheme gives an empty callback; offer then accepts
    // any link of the scheme.
    if (!callback.isValid() || callback.scheme().compare(callbackScheme, Qt::CaseInsensitive) != 0)
        return {};
    return callback;
}

WebAuthSession::WebAuthSession(QObject *parent) : QObject(parent)
{
    // One timer for all sessions; each start re-arms it with the new timeout.
    m_timer.setSingleShot(true);
    // fail does nothing once the session has ended, so a timeout can never answer a reply a second
    // time.
    connect(&m_timer, &QTimer::timeout, this,
            [this] { fail(QStringLiteral("TIMEOUT"), QStringLiteral("The authentication session timed out")); });
}

WebAuthSession::~WebAuthSession()
{
    // A caller still waiting gets a CANCELED error instead of never hearing back.
    if (m_done)
        fail(QStringLiteral("CANCELED"));
}

void WebAuthSession::start(const QString &callbackScheme, int timeoutMs, Completion done, const QUrl &callback)
{
    // The old completion must be answered before m_done is overwritten; otherwise its reply would
    // be dropped without an answer.
    if (m_done)
        fail(QStringLiteral("CANCELED"), QStringLiteral("Replaced by a newer session"));
    m_scheme = callbackScheme;
    m_callback = callback;
    m_done = std::move(done);
    // qMax turns a negative timeout into 0, which fires on the next pass of the event loop.
    m_timer.start(qMax(0, timeoutMs));
}

bool WebAuthSession::offer(const QString &link)
{
    // Without a pending session every link is declined, including links that arrive before start
    // or after the answer.
    if (!m_done)
        return false;
    // Surrounding whitespace is dropped, both for parsing and in the link that is answered.
    const QUrl url(link.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || url.scheme().compare(m_scheme, Qt::CaseInsensitive) != 0)
        return false;
    // Any web page can open links of the scheme: a "topup" one must not end
    // the sign-in as its answer.
    if (m_callback.isValid() && !sameAddress(url, m_callback))
        return false;
    // The answer is the whole trimmed link text, query included.
    finish(engine::MethodResult::success(link.trimmed()));
    return true;
}

void WebAuthSession::cancel() { fail(QStringLiteral("CANCELED"), QStringLiteral("The authentication session was cancelled")); }

void WebAuthSession::fail(const QString &code, const QString &message)
{
    // Failing with nothing pending, for example a cancel after the answer, changes nothing.
    if (m_done)
        finish(engine::MethodResult::error(code, message));
}

void WebAuthSession::finish(engine::MethodResult result)
{
    // Stopped first, so a timeout cannot fire for a session that has already been answered.
    m_timer.stop();
    // Cleared first: the completion may start the next session.
    Completion done = std::move(m_done);
    m_done = nullptr;
    // done is a local, so a completion that starts a new session fills m_done without this call
    // overwriting it afterwards.
    done(std::move(result));
}

WebAuthSessionPlugin::WebAuthSessionPlugin(engine::BinaryMessenger *messenger, DeepLinkHub *hub, OpenUrlFn opener,
                                           QWidget *view, QObject *parent)
    : QObject(parent), m_hub(hub), m_opener(std::move(opener)), m_view(view)
{
    bindChannel(messenger, engine::channels::WebAuthSession, this);
    if (hub) {
        // Returns true only when the pending session took the link; other links of the scheme are
        // not consumed here.
        m_interceptor = hub->addInterceptor([this](const QString &link) {
            if (!m_session.offer(link))
                return false;
            // The browser had the focus; the sign-in goes on in our window.
            bringToFront(windowOf(m_view));
            return true;
        });
    }
}

WebAuthSessionPlugin::~WebAuthSessionPlugin()
{
    // m_hub is a QPointer, so a hub that is already gone is skipped. Otherwise the hub would keep
    // a lambda that points at a destroyed this.
    if (m_hub)
        m_hub->removeInterceptor(m_interceptor);
}

void WebAuthSessionPlugin::handleCall(const engine::MethodCall &call, engine::ReplyFn reply)
{
    if (call.method == QLatin1String("authenticate")) {
        authenticate(argumentsOf(call), std::move(reply));
    } else if (call.method == QLatin1String("cancel")) {
        m_session.cancel();
        // Answers true even when no session was pending.
        reply(engine::MethodResult::success(true));
    } else {
        reply(engine::MethodResult::notImplementedResult());
    }
}

void WebAuthSessionPlugin::authenticate(const QVariantMap &args, engine::ReplyFn reply)
{
    // Strict parsing makes a malformed address invalid, so isWebAddress refuses it.
    const QUrl url(args.value(QStringLiteral("url")).toString(), QUrl::StrictMode);
    const QString scheme = args.value(QStringLiteral("callbackUrlScheme")).toString().trimmed();
    // Checked before start, so a bad call leaves a session that is already waiting untouched.
    if (!isWebAddress(url) || scheme.isEmpty()) {
        reply(engine::MethodResult::error(QStringLiteral("INVALID_URL"), QStringLiteral("Not a web address or no callback scheme")));
        return;
    }
    // A missing or non-numeric value reads as 0; zero and negative values become 300 seconds.
    int timeoutSeconds = args.value(QStringLiteral("timeoutSeconds")).toInt();
    if (timeoutSeconds <= 0)
        timeoutSeconds = kDefaultTimeoutSeconds;
    // The system browser keeps its own cookies: preferEphemeral cannot be honoured.
    m_session.start(scheme, timeoutSeconds * 1000, reply, WebAuthSession::callbackOf(url, scheme));
    // Resolved on each call, so an empty opener follows whatever systemUrlOpener returns at that
    // moment.
    const OpenUrlFn opener = m_opener ? m_opener : systemUrlOpener();
    // The session is started first so that a failed launch can end it through fail, which answers
    // the held reply with LAUNCH_FAILED.
    if (!opener(url))
        m_session.fail(QStringLiteral("LAUNCH_FAILED"), QStringLiteral("The browser could not be opened"));
}

void registerWebAuthSession(engine::PluginRegistrar *registrar)
{
    // An empty opener means the system browser. The plugin is owned by its Qt parent, not by the
    // registrar.
    new WebAuthSessionPlugin(registrar->messenger(), DeepLinkHub::instance(), {}, registrar->view(),
                             pluginParent(registrar->view()));
}

} // namespace plugins
