#include "main.h"

#include "app_exit.h"
#include "maintenance_aware_client.h"
#include "models/auth.h"
#include "my_app.h"
#include "platform/platform.h"
#include "settings.h"
#include "tavrel.h"

#include "engine/channels.h"
#include "engine/engine_view.h"

#include <QCoreApplication>

#include <QNetworkAccessManager>
#include <QWidget>

#include <memory>

Tavrel *tavrel = nullptr;
Auth *auth = nullptr;

CompletionSignal &splashNavigationDone()
{
    static auto *signal = new CompletionSignal;
    return *signal;
}

QCoro::Task<bool> hasInternet()
{
    const QString method = QStringLiteral("hasInternetAccess");
    const engine::MethodResult result = co_await platform::channel(engine::channels::Connectivity).invoke(method);
    co_return result.ok() && result.value.typeId() == QMetaType::Bool && result.value.toBool();
}

QCoro::Task<bool> isAPIOnline(QString baseUrl)
{
    std::unique_ptr<QNetworkAccessManager> nam(MaintenanceAwareClient::createPlatformClient());
    api::HttpRequest head;
    head.verb = api::Verb::Head;
    head.url = QUrl(baseUrl.isEmpty() ? QString::fromUtf8(settings::kApiBaseUrl) : baseUrl);
    const api::HttpResponse response = co_await MaintenanceAwareClient::sendRaw(nam.get(), head);
    co_return !response.transportFailure();
}

namespace {

QVariantMap firebaseOptions()
{
    return {
        {QStringLiteral("apiKey"), QString::fromUtf8(settings::kFirebaseApiKey)},
        {QStringLiteral("appId"), QString::fromUtf8(settings::kFirebaseAppId)},
        {QStringLiteral("messagingSenderId"), QString::fromUtf8(settings::kFirebaseMessagingSenderId)},
        {QStringLiteral("projectId"), QString::fromUtf8(settings::kFirebaseProjectId)},
        {QStringLiteral("storageBucket"), QString::fromUtf8(settings::kFirebaseStorageBucket)},
        {QStringLiteral("androidClientId"), QString::fromUtf8(settings::kFirebaseAndroidClientId)},
        {QStringLiteral("iosClientId"), QString::fromUtf8(settings::kFirebaseIosClientId)},
        {QStringLiteral("iosBundleId"), QString::fromUtf8(settings::kFirebaseIosBundleId)},
    };
}

QCoro::Task<void> preloadAccount(Tavrel *controller, QString baseUrl)
{
    QPointer<Tavrel> t(controller);
    const std::optional<bool> signedIn = co_await t->isLoggedIn();
    if (!t || !signedIn.value_or(false))
        co_return;
    if (!co_await hasInternet())
        co_return;
    if (!co_await isAPIOnline(baseUrl))
        co_return;
    if (!t)
        co_return;
    co_await t->getProfileData();
    if (!t)
        co_return;
    co_await t->getProducts();
    if (!t)
        co_return;
    co_await t->getAffiliateData();
}

const QString kBackgroundMethod = QStringLiteral("onBackgroundMessage");

// One message the platform delivered outside the UI; answered once the
// handler is done, so the platform knows when it may suspend again.
QCoro::Task<void> runBackgroundHandler(QVariant message, engine::ReplyFn reply)
{
    co_await firebaseMessagingBackgroundHandler(std::move(message));
    reply(engine::MethodResult::success(true));
}

// The entry the messaging plug-in invokes with each background message.
void attachBackgroundEntry(engine::BinaryMessenger *messenger)
{
    if (!messenger)
        return;
    messenger->setMethodHandler(engine::channels::FirebaseMessagingBackground,
                                [](const engine::MethodCall &call, engine::ReplyFn reply) {
                                    if (call.method != kBackgroundMethod) {
                                        reply(engine::MethodResult::notImplementedResult());
                                        return;
                                    }
                                    runBackgroundHandler(call.arguments.toMap().value(QStringLiteral("message")),
                                                         std::move(reply));
                                });
}

} // namespace

QCoro::Task<void> firebaseMessagingBackgroundHandler(QVariant)
{
    const QString method = QStringLiteral("initializeCore");
    co_await platform::channel(engine::channels::FirebaseCore).invoke(method);
}

QCoro::Task<void> appMain(QString baseUrl)
{
    // 1 and 2 (bindings, portrait orientations): the host created the
    // application object and the window, and may already paint it. So the
    // look goes in now, before the first await lets a frame through.
    MyApp::installLook();

    // 3 and 4: Firebase, and the background handler only when that worked.
    const QString initialize = QStringLiteral("initializeCore");
    const QVariantMap options{{QStringLiteral("options"), firebaseOptions()}};
    const engine::MethodResult core = co_await platform::channel(engine::channels::FirebaseCore).invoke(initialize, options);
    if (core.ok()) {
        // The plug-in gets the entry to call, not just the wish for one.
        attachBackgroundEntry(platform::messenger());
        const QString registerHandler = QStringLiteral("registerBackgroundHandler");
        const QVariantMap entry{{QStringLiteral("channel"), engine::channels::FirebaseMessagingBackground},
                                {QStringLiteral("method"), kBackgroundMethod}};
        co_await platform::channel(engine::channels::FirebaseMessaging).invoke(registerHandler, entry);
    }

    // 5 and 6.
    tavrel = co_await Tavrel::load(baseUrl);
    auth = Auth::load(tavrel);
    // The last change of the entry must reach the store before the process ends.
    QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, tavrel,
                     [] { tavrel->finishPendingSaves(2000); });

    // 7: pre-load the account; every failure here is ignored.
    co_await preloadAccount(tavrel, baseUrl);

    // 8.
    MyApp::run();
}

void startApp(const engine::EngineContext &context)
{
    platform::setMessenger(context.messenger);
    platform::setEngineView(context.view);
    // Before the first await: the window may be closed during the start.
    app_exit::attachExitHandler(context.messenger);
    appMain();
}
