#pragma once
// Scriptable stand-ins for the host's plug-ins, on the same channels
// (engine/channels.h). Each one registers itself on the messenger it is given
// and records what App asked of it.

#include "engine/messenger.h"

#include <QMap>
#include <QObject>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include <memory>

namespace fakes {

class FakePlugin : public QObject {
    Q_OBJECT
public:
    FakePlugin(engine::BinaryMessenger *messenger, const QString &channel);
    virtual void handleCall(const engine::MethodCall &call, engine::ReplyFn reply) = 0;

    QStringList calls; // method names, in order
    QVariantList arguments; // their arguments

protected:
    // An event source on the channel; returns where to send events.
    engine::EventSink *addStream(const QString &channel);

    engine::BinaryMessenger *m_messenger;

private:
    std::vector<std::shared_ptr<engine::EventSink>> m_sinks;
};

class FakeMessaging : public FakePlugin {
    Q_OBJECT
public:
    explicit FakeMessaging(engine::BinaryMessenger *messenger);
    void handleCall(const engine::MethodCall &call, engine::ReplyFn reply) override;

    QVariant token = QStringLiteral("fake-device-token"); // invalid QVariant: no token
    QString authorizationStatus = QStringLiteral("authorized");
    QVariant initialMessage; // answered once by getInitialMessage
    QStringList subscribedTopics, unsubscribedTopics;
    int permissionRequests = 0;

    // The entry App gave registerBackgroundHandler ({channel, method}).
    QVariantMap backgroundEntry;

    void sendForeground(const QVariantMap &message);
    void sendOpened(const QVariantMap &message);
    // Calls the registered background entry as the platform would; reply gets
    // App's answer ("not implemented" when nothing is registered).
    void sendBackground(const QVariantMap &message, engine::ReplyFn reply = {});
    bool hasForegroundListener() const { return bool(*m_foreground); }
    bool hasOpenedListener() const { return bool(*m_opened); }
    static QVariantMap message(const QVariantMap &data, const QString &title = {}, const QString &body = {});

private:
    engine::EventSink *m_foreground;
    engine::EventSink *m_opened;
};

class FakeLocalAuth : public FakePlugin {
    Q_OBJECT
public:
    explicit FakeLocalAuth(engine::BinaryMessenger *messenger);
    void handleCall(const engine::MethodCall &call, engine::ReplyFn reply) override;

    bool supported = true;
    bool biometrics = true;
    bool authenticateAnswer = true;
    QString errorCode; // non-empty: every call fails with it
    int supportedCalls = 0, biometricsCalls = 0, authenticateCalls = 0;
    QVariantMap lastAuthenticateArguments;
};

class FakeKeyValueStore : public FakePlugin {
    Q_OBJECT
public:
    explicit FakeKeyValueStore(engine::BinaryMessenger *messenger);
    void handleCall(const engine::MethodCall &call, engine::ReplyFn reply) override;

    QMap<QString, QString> values;
    bool fail = false; // every call answers the error "write_failed"
    int writes = 0;
};

class FakeUrlOpener : public FakePlugin {
    Q_OBJECT
public:
    explicit FakeUrlOpener(engine::BinaryMessenger *messenger);
    void handleCall(const engine::MethodCall &call, engine::ReplyFn reply) override;

    QStringList launched; // every address asked for, also refused ones
    QStringList modes;
    bool systemAccepts = true; // false: http(s) answers false as well
};

class FakeConnectivity : public FakePlugin {
    Q_OBJECT
public:
    explicit FakeConnectivity(engine::BinaryMessenger *messenger);
    void handleCall(const engine::MethodCall &call, engine::ReplyFn reply) override;

    bool internet = true;
    QStringList kinds{QStringLiteral("wifi")};
};

class FakeDeepLinks : public FakePlugin {
    Q_OBJECT
public:
    explicit FakeDeepLinks(engine::BinaryMessenger *messenger);
    void handleCall(const engine::MethodCall &call, engine::ReplyFn reply) override;

    QVariant initialLink;
    void push(const QString &link);
    bool hasListener() const { return bool(*m_events); }

private:
    engine::EventSink *m_events;
};

class FakeWebAuthSession : public FakePlugin {
    Q_OBJECT
public:
    explicit FakeWebAuthSession(engine::BinaryMessenger *messenger);
    void handleCall(const engine::MethodCall &call, engine::ReplyFn reply) override;

    enum class Mode { Redirect, Error, Hang };
    Mode mode = Mode::Redirect;
    QString redirect = QStringLiteral("tavrel://discord-callback?code=fake-code");
    QString errorCode = QStringLiteral("CANCELED");
    QVariantMap lastArguments;

    bool isPending() const { return static_cast<bool>(m_pending); }
    // Answers the hanging session.
    void complete(const QString &redirectAddress);
    void fail(const QString &code);

private:
    engine::ReplyFn m_pending;
};

class FakeGoogleSignIn : public FakePlugin {
    Q_OBJECT
public:
    explicit FakeGoogleSignIn(engine::BinaryMessenger *messenger);
    void handleCall(const engine::MethodCall &call, engine::ReplyFn reply) override;

    enum class Mode { Account, Cancel, Error };
    Mode mode = Mode::Account;
    QVariantMap account{{QStringLiteral("email"), QStringLiteral("kunde@example.org")},
                        {QStringLiteral("idToken"), QStringLiteral("fake-id-token")},
                        {QStringLiteral("id"), QStringLiteral("1234")},
                        {QStringLiteral("displayName"), QStringLiteral("Kunde")}};
    QString errorCode = QStringLiteral("sign_in_failed");
    QVariantMap initArguments;
    int signInCalls = 0, signOutCalls = 0;
};

class FakeFirebaseCore : public FakePlugin {
    Q_OBJECT
public:
    explicit FakeFirebaseCore(engine::BinaryMessenger *messenger);
    void handleCall(const engine::MethodCall &call, engine::ReplyFn reply) override;

    bool succeed = true;
    int initializeCalls = 0;
};

class FakePackageInfo : public FakePlugin {
    Q_OBJECT
public:
    explicit FakePackageInfo(engine::BinaryMessenger *messenger);
    void handleCall(const engine::MethodCall &call, engine::ReplyFn reply) override;

    QVariantMap info{{QStringLiteral("appName"), QStringLiteral("Tavrel")},
                     {QStringLiteral("packageName"), QStringLiteral("de.tavrel.client")},
                     {QStringLiteral("version"), QStringLiteral("1.0.0")},
                     {QStringLiteral("buildNumber"), QStringLiteral("0")}};
};

// pickFiles: the paths, or none (cancelled) when empty.
class FakeFilePicker : public FakePlugin {
    Q_OBJECT
public:
    explicit FakeFilePicker(engine::BinaryMessenger *messenger);
    void handleCall(const engine::MethodCall &call, engine::ReplyFn reply) override;

    QStringList paths;
};

// openFile: the path, or none (cancelled) when empty.
class FakeFileSelector : public FakePlugin {
    Q_OBJECT
public:
    explicit FakeFileSelector(engine::BinaryMessenger *messenger);
    void handleCall(const engine::MethodCall &call, engine::ReplyFn reply) override;

    QString path;
};

// web_view_window and window_to_front, as the host answers them.
class FakeWebViewWindow : public FakePlugin {
    Q_OBJECT
public:
    explicit FakeWebViewWindow(engine::BinaryMessenger *messenger);
    void handleCall(const engine::MethodCall &call, engine::ReplyFn reply) override;
};

class FakeWindowToFront : public FakePlugin {
    Q_OBJECT
public:
    explicit FakeWindowToFront(engine::BinaryMessenger *messenger);
    void handleCall(const engine::MethodCall &call, engine::ReplyFn reply) override;

    int activations = 0;
};

// All fourteen; the ones left out (by channel name, e.g.
// engine::channels::KeyValueStore) stay null and their channel unanswered.
struct FakePlugins {
    std::unique_ptr<FakeDeepLinks> deepLinks;
    std::unique_ptr<FakeConnectivity> connectivity;
    std::unique_ptr<FakeWebViewWindow> webViewWindow;
    std::unique_ptr<FakeFilePicker> filePicker;
    std::unique_ptr<FakeFileSelector> fileSelector;
    std::unique_ptr<FakeFirebaseCore> firebaseCore;
    std::unique_ptr<FakeMessaging> messaging;
    std::unique_ptr<FakeWebAuthSession> webAuthSession;
    std::unique_ptr<FakeGoogleSignIn> googleSignIn;
    std::unique_ptr<FakeLocalAuth> localAuth;
    std::unique_ptr<FakePackageInfo> packageInfo;
    std::unique_ptr<FakeKeyValueStore> keyValueStore;
    std::unique_ptr<FakeUrlOpener> urlOpener;
    std::unique_ptr<FakeWindowToFront> windowToFront;
};

FakePlugins installAllFakes(engine::BinaryMessenger *messenger, const QStringList &leaveOut = {});

} // namespace fakes
