#pragma once
// The library's entry and the globals the whole application shares.

#include "completion_signal.h"

#include "engine/app_entry.h"

#include <QCoroTask>
#include <QString>
#include <QVariant>

class Auth;
class Tavrel;

// The one app-wide controller and local-authentication object; set by the
// entry (step 5 and 6) and kept for the whole process.
extern Tavrel *tavrel;
extern Auth *auth;

// Completed once by the start screen after its first navigation.
CompletionSignal &splashNavigationDone();

// Internet reachability through the platform's check; any error gives false.
QCoro::Task<bool> hasInternet();
// A HEAD on the backend's base URL with a fresh client, past the maintenance
// handling: any HTTP answer gives true, a transport failure false.
QCoro::Task<bool> isAPIOnline(QString baseUrl = QString());

// The background push handler: initialises Firebase with the default options
// and nothing else.
QCoro::Task<void> firebaseMessagingBackgroundHandler(QVariant message);

// The entry's steps; baseUrl empty: the build setting (tests pass their own).
// Returns once the root view runs.
QCoro::Task<void> appMain(QString baseUrl = QString());

// Starts the application inside the engine's view; returns at once, the
// start-up runs on the event loop.
void startApp(const engine::EngineContext &context);
