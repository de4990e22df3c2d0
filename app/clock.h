#pragma once
// The controller's time: the current instant and delays. Delays go through
// the UI layer's one scaled sleep hook; tests may also move "now".

#include <QCoroTask>
#include <QDateTime>

#include <functional>

namespace timing {

QDateTime now();
qint64 nowMs();
// Replaces the current time (empty function: the system clock again).
void setNowForTests(std::function<QDateTime()> now);
// Resumes after ms, scaled like every other delay of the application.
QCoro::Task<void> sleep(int ms);

} // namespace timing
