#pragma once
// The one function App exports. The host hands it the engine's context once
// the plug-ins are registered.

#include "messenger.h"

class QWidget;

namespace engine {

struct EngineContext {
    int abiVersion;
    BinaryMessenger *messenger;
    QWidget *view; // an EngineView
};

inline constexpr int kAbiVersion = 1;
inline constexpr const char *kAppEntrySymbol = "tavrel_app_main";

using AppEntry = void (*)(const EngineContext *);

} // namespace engine
