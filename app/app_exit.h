#pragma once
// Closing the window: what the user started is finished before the process
// ends. The host asks on the lifecycle channel once its window is gone.

#include <chrono>
#include <functional>

class Tavrel;
namespace engine {
class BinaryMessenger;
}

namespace app_exit {

// How long the writes under way may still take once the window is gone (a
// backend request has no time-out of its own), and then the store writes.
inline constexpr std::chrono::milliseconds kWritesBound = std::chrono::seconds(30);
inline constexpr std::chrono::milliseconds kStoreBound = std::chrono::seconds(2);

struct Bounds {
    std::chrono::milliseconds writes = kWritesBound;
    std::chrono::milliseconds store = kStoreBound;
};

// Stops new work in the controller, waits until its writes under way have
// their replies (at most bounds.writes), cuts off what is still on the wire,
// waits for the queued store writes (at most bounds.store), then calls
// done(true), always from the event loop. Without a controller done comes at
// once. A call while one runs joins it. done(false): callOffExit took the
// exit back.
void finishBeforeExit(Tavrel *controller, std::function<void(bool ended)> done, Bounds bounds = {});

// A later start while the controller's writes finish: the exit is called off
// (the writes go on, new work starts again) and true is returned. False once
// it is past recall: the writes were cut off at their bound, or done was
// called, so the process ends.
bool callOffExit(Tavrel *controller);

// Answers the host's requestAppExit and cancelAppExit on the lifecycle
// channel, for the global controller as it is when the call comes.
void attachExitHandler(engine::BinaryMessenger *messenger, Bounds bounds = {});

} // namespace app_exit
