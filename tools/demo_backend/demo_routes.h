#pragma once
// The demo backend's answers: the demo account behind the routes of the
// screens built so far, in the backend's reply form.

#include "support/fake_backend.h"

namespace demo {
void install(testing::FakeBackend &backend);
}
