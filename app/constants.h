#pragma once

#include <QString>

#include <optional>

// A server date as day.month.year ("2025-03-07" -> "07.03.2025"). Empty and
// null give ""; a text that is no ISO 8601 date comes back unchanged. Dates
// with a zone are taken in UTC, dates without one as written.
QString formatGermanDate(const QString &date);
QString formatGermanDate(const std::optional<QString> &date);

// The waits (ms) before each of the up to four balance reloads after an
// external payment; they go through timing::sleep, so tests scale them.
inline constexpr int balancePollDelays[] = {0, 2000, 3000, 5000};
