/*
 * Supplies the current time, from a replaceable function-local hook or else the system clock, and
 * forwards delays to the UI clock's sleep.
 */
#include "clock.h"

#include "ui/clock.h"

namespace timing {

namespace {
std::function<QDateTime()> &nowOverride()
{
    static std::function<QDateTime()> fn;
    return fn;
}
} // namespace

QDateTime now() { return nowOverride() ? nowOverride()() : QDateTime::currentDateTime(); }
qint64 nowMs() { return now().toMSecsSinceEpoch(); }
void setNowForTests(std::function<QDateTime()> fn) { nowOverride() = std::move(fn); }
QCoro::Task<void> sleep(int ms) { return ui::clock::sleep(ms); }

} // namespace timing
