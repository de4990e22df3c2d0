#pragma once
// Channel names and the methods each plug-in answers. Host plug-ins, App's
// facades and the test fakes all speak these.
//
// Values are QVariant: maps are QVariantMap, lists QVariantList, "none" is an
// invalid QVariant. Errors carry a short code in MethodResult::errorCode.

#include <QString>

namespace engine::channels {

// deep_links
//   getInitialLink() -> QString address or none
//   events: each received address as QString (links that arrive before anyone
//     listens are kept for the first listener; a callback taken by a pending
//     web_auth_session is not sent)
inline const QString DeepLinks = QStringLiteral("tavrel/deep_links");
inline const QString DeepLinkEvents = QStringLiteral("tavrel/deep_links/events");

// connectivity
//   checkConnectivity() -> QStringList of "wifi" | "ethernet" | "mobile" | "other" | "none"
//   hasInternetAccess() -> bool: any probe address answered within its time-out
inline const QString Connectivity = QStringLiteral("tavrel/connectivity");

// web_view_window: every method answers the error "unavailable".
inline const QString WebViewWindow = QStringLiteral("tavrel/web_view_window");

// file_picker
//   pickFiles({allowMultiple: bool, dialogTitle: QString}) -> QStringList of paths, or none when cancelled;
//     error "already_active" while its dialog is open
inline const QString FilePicker = QStringLiteral("tavrel/file_picker");

// file_selector
//   openFile({label: QString, extensions: QStringList}) -> QString path, or none when cancelled;
//     error "already_active" while its dialog is open
inline const QString FileSelector = QStringLiteral("tavrel/file_selector");

// firebase_core
//   initializeCore({options: {apiKey, appId, messagingSenderId, projectId, ...}}) -> true;
//     error "invalid-options" when a required option is empty;
//     without options: error "no-app" unless an app was initialised before
inline const QString FirebaseCore = QStringLiteral("tavrel/firebase_core");

// firebase_messaging
//   requestPermission({alert, badge, sound}) -> {authorizationStatus: "authorized" | "denied" | "notDetermined"}
//     (the Linux host answers "denied": it has no push service)
//   getToken() -> QString or none
//   getInitialMessage() -> message or none
//   subscribeToTopic({topic}), unsubscribeFromTopic({topic}) -> true;
//     error "invalid-argument" for a name outside [a-zA-Z0-9-_.~%]{1,900}
//   registerBackgroundHandler({channel, method}) -> true: the entry App listens on;
//     the platform invokes method on channel with {message} for each message that
//     arrives in the background, and App answers true once it is handled;
//     error "invalid-argument" without an entry
//   message: {data: QVariantMap, notification: {title, body}} (notification may be absent)
//   events: foreground messages, and messages of tapped notifications
inline const QString FirebaseMessaging = QStringLiteral("tavrel/firebase_messaging");
inline const QString FirebaseMessagingForeground = QStringLiteral("tavrel/firebase_messaging/foreground");
inline const QString FirebaseMessagingOpened = QStringLiteral("tavrel/firebase_messaging/opened");
// App's side: the background handler's entry (onBackgroundMessage({message}) -> true).
inline const QString FirebaseMessagingBackground = QStringLiteral("tavrel/firebase_messaging/background");

// web_auth_session
//   authenticate({url, callbackUrlScheme, timeoutSeconds, preferEphemeral}) -> QString redirect address;
//     errors "CANCELED" (cancelled, or replaced by a newer session), "TIMEOUT", "INVALID_URL", "LAUNCH_FAILED"
//   cancel() -> true; the pending session fails with "CANCELED"
//   The address opens in the system browser; the redirect comes back as a link
//   of the callback scheme (timeoutSeconds <= 0 or absent: 300).
inline const QString WebAuthSession = QStringLiteral("tavrel/web_auth_session");

// google_sign_in
//   init({serverClientId, scopes: QStringList}) -> true
//   signIn() -> {email, idToken, id, displayName} or none when cancelled, timed out,
//     replaced by a newer signIn, or when no desktop client id is configured;
//     error "sign_in_failed" (browser not opened, token exchange failed)
//   signOut(), disconnect() -> true
inline const QString GoogleSignIn = QStringLiteral("tavrel/google_sign_in");

// local_auth
//   isDeviceSupported() -> bool; canCheckBiometrics() -> bool
//   authenticate({localizedReason, useErrorDialogs, stickyAuth, sensitiveTransaction, biometricOnly}) -> bool;
//     error "NotAvailable" when no owner check exists
inline const QString LocalAuth = QStringLiteral("tavrel/local_auth");

// package_info
//   getAll() -> {appName, packageName, version, buildNumber}
inline const QString PackageInfo = QStringLiteral("tavrel/package_info");

// key_value_store
//   getAll() -> QVariantMap; getString({key}) -> QString or none
//   setString({key, value}) -> true; remove({key}) -> true; clear() -> true (this store only)
//   errors: "invalid_key" (empty key), "write_failed"
inline const QString KeyValueStore = QStringLiteral("tavrel/key_value_store");

// url_opener
//   canLaunch({url}) -> bool: http and https only
//   launch({url, mode: "externalApplication" | "inAppWebView" | "platformDefault"}) -> bool;
//     false for any other scheme or when the system refused
inline const QString UrlOpener = QStringLiteral("tavrel/url_opener");

// window_to_front
//   activate() -> true; error "no_window" without a window
inline const QString WindowToFront = QStringLiteral("tavrel/window_to_front");

// lifecycle: App's side; the host calls it.
//   requestAppExit() -> true once App has finished what the user started (the
//     writes under way sent and answered, the store written, within App's own
//     bounds): the host may end the process then. Without a handler (no App)
//     the host ends it at once. false when cancelAppExit called it off.
//   cancelAppExit() -> true when the exit under way was called off (App takes
//     new work again; the writes under way go on), false when it is past
//     recall (the writes were cut off at the bound, or App has answered):
//     the process ends then.
inline const QString Lifecycle = QStringLiteral("tavrel/lifecycle");
inline const QString RequestAppExit = QStringLiteral("requestAppExit");
inline const QString CancelAppExit = QStringLiteral("cancelAppExit");

} // namespace engine::channels
