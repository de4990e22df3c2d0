#pragma once
// The one bound of the tests' waits for something that must happen.

#include <QTest>

namespace testing {

// How long a test waits for something that must happen. A wait on a
// condition ends as soon as it holds, so the bound costs nothing on a quick
// machine; it is sized for a sanitizer build on a starved 2-core machine,
// where a step that takes a second here can take twenty.
inline constexpr int kWaitMs = 60000;

} // namespace testing

// Every test file includes this header (directly or through the helpers), so
// the QTRY_* macros without a bound of their own wait kWaitMs, not Qt's 5 s.
#undef QTRY_VERIFY
#undef QTRY_VERIFY2
#undef QTRY_COMPARE
#define QTRY_VERIFY(expr) QTRY_VERIFY_WITH_TIMEOUT(expr, testing::kWaitMs)
#define QTRY_VERIFY2(expr, messageExpression) QTRY_VERIFY2_WITH_TIMEOUT(expr, messageExpression, testing::kWaitMs)
#define QTRY_COMPARE(expr, expected) QTRY_COMPARE_WITH_TIMEOUT(expr, expected, testing::kWaitMs)
