#pragma once
// The one timing hook of the UI layer: every delay and animation of the
// overlays goes through here, so tests can run them in milliseconds.

#include <QCoroTask>

#include <functional>

class QObject;

namespace ui::clock {

// Every delay is multiplied by this (1 in the product; tests set e.g. 0.01).
void setScale(double scale);
double scale();
// The delay as it will be waited for; at least 0.
int scaled(int ms);
// Runs fn after ms (scaled) unless context was destroyed first.
void singleShot(int ms, QObject *context, std::function<void()> fn);
// Resumes after ms (scaled).
QCoro::Task<void> sleep(int ms);

} // namespace ui::clock
