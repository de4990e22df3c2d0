/*
 * Multiplies every UI delay by one process-wide factor, clamped at 0, so timers and sleeps shorten
 * together.
 */
#include "ui/clock.h"

#include <QCoroTimer>
#include <QTimer>

#include <chrono>
#include <cmath>

namespace ui::clock {

namespace {
double g_scale = 1.0;
}

void setScale(double scale)
{
    g_scale = scale < 0 ? 0 : scale;
}

double scale()
{
    return g_scale;
}

int scaled(int ms)
{
    // Example: 150 ms at scale 0.01 gives lround(1.5) = 2; zero or negative delays give 0.
    return ms <= 0 ? 0 : int(std::lround(ms * g_scale));
}

void singleShot(int ms, QObject *context, std::function<void()> fn)
{
    QTimer::singleShot(scaled(ms), context, std::move(fn));
}

QCoro::Task<void> sleep(int ms)
{
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(std::chrono::milliseconds(scaled(ms)));
    co_await timer;
}

} // namespace ui::clock
