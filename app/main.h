#pragma once

#include "engine/app_entry.h"

// Starts the application inside the engine's view; returns at once, the
// start-up runs on the event loop.
void startApp(const engine::EngineContext &context);
