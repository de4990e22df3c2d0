/*
 * Turns an ISO 8601 date or date-time into day.month.year text. parseIso reads a four-digit year,
 * month and day, with dashes or compact, and checks them against the calendar. It then reads an
 * optional time and zone. An offset is applied by converting the date to minutes since 1970-01-01,
 * shifting, and converting back through the civil-date helpers. Anything unreadable makes
 * formatGermanDate return its input unchanged.
 */
#include "constants.h"

namespace {

// Reads exactly n digits at pos.
bool digits(const QString &s, qsizetype &pos, int n, int &out)
{
    // Fails when fewer than n characters remain; pos and out change only on success.
    if (pos + n > s.size())
        return false;
    int v = 0;
    for (int i = 0; i < n; ++i) {
        const QChar c = s.at(pos + i);
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
        v = v * 10 + (c.unicode() - '0');
    }
    pos += n;
    out = v;
    return true;
}

bool isLeap(int y)
{
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

int daysInMonth(int y, int m)
{
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // m must be 1..12; parseIso checks the range before it calls this.
    return m == 2 && isLeap(y) ? 29 : days[m - 1];
}

// Civil date <-> days since 1970-01-01 (proleptic Gregorian, no time zones
// involved, so DST gaps cannot matter).
long long daysFromCivil(int y, int m, int d)
{
    // Years count from March, so February's leap day falls last. Example 1970-01-01: y=1969,
    // era=4, yoe=369, doy=306, doe=135080, and 4*146097+135080-719468=0.
    y -= m <= 2;
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const long long yoe = y - era * 400;
    const long long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const long long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

void civilFromDays(long long z, int &y, int &m, int &d)
{
    z += 719468;
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const long long doe = z - era * 146097;
    const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const long long mp = (5 * doy + 2) / 153;
    d = int(doy - (153 * mp + 2) / 5 + 1);
    m = int(mp < 10 ? mp + 3 : mp - 9);
    y = int(yoe + era * 400 + (m <= 2));
}

struct Parsed {
    int year, month, day;
};

std::optional<Parsed> parseIso(const QString &s)
{
    qsizetype pos = 0;
    int y, mo, d;
    if (!digits(s, pos, 4, y))
        return std::nullopt;
    // All dashes or none: a dash after the year requires one after the month.
    bool extended = pos < s.size() && s.at(pos) == QLatin1Char('-');
    if (extended)
        ++pos;
    if (!digits(s, pos, 2, mo))
        return std::nullopt;
    if (extended) {
        if (pos >= s.size() || s.at(pos) != QLatin1Char('-'))
            return std::nullopt;
        ++pos;
    }
    if (!digits(s, pos, 2, d))
        return std::nullopt;
    if (mo < 1 || mo > 12 || d < 1 || d > daysInMonth(y, mo))
        return std::nullopt;
    if (pos == s.size())
        return Parsed{y, mo, d};

    // Time: "T" or a blank, hh:mm[:ss[.fff]] or hhmm[ss[.fff]].
    const QChar sep = s.at(pos);
    if (sep != QLatin1Char('T') && sep != QLatin1Char('t') && sep != QLatin1Char(' '))
        return std::nullopt;
    ++pos;
    int h, mi, sec = 0;
    if (!digits(s, pos, 2, h))
        return std::nullopt;
    const bool colon = pos < s.size() && s.at(pos) == QLatin1Char(':');
    if (colon)
        ++pos;
    if (!digits(s, pos, 2, mi))
        return std::nullopt;
    // In compact form, seconds are present only when a digit comes next.
    const bool hasSeconds = colon ? (pos < s.size() && s.at(pos) == QLatin1Char(':'))
                                  : (pos < s.size() && s.at(pos) >= QLatin1Char('0') && s.at(pos) <= QLatin1Char('9'));
    if (hasSeconds) {
        if (colon)
            ++pos;
        if (!digits(s, pos, 2, sec))
            return std::nullopt;
        // A fraction of any length is checked for digits, but its value is not kept.
        if (pos < s.size() && (s.at(pos) == QLatin1Char('.') || s.at(pos) == QLatin1Char(','))) {
            ++pos;
            const qsizetype start = pos;
            while (pos < s.size() && s.at(pos) >= QLatin1Char('0') && s.at(pos) <= QLatin1Char('9'))
                ++pos;
            if (pos == start)
                return std::nullopt;
        }
    }
    // 24:00 is the end of the day, 23:59:60 a leap second.
    if (h > 24 || mi > 59 || sec > 60 || (h == 24 && (mi != 0 || sec != 0)))
        return std::nullopt;

    // Seconds are dropped, since only the day matters; hour 24 adds a whole day.
    long long minutes = daysFromCivil(y, mo, d) * 1440 + h * 60 + mi;
    if (pos < s.size()) {
        const QChar z = s.at(pos);
        if (z == QLatin1Char('Z') || z == QLatin1Char('z')) {
            ++pos;
        } else if (z == QLatin1Char('+') || z == QLatin1Char('-')) {
            ++pos;
            int oh, om = 0;
            if (!digits(s, pos, 2, oh))
                return std::nullopt;
            // Offset minutes may be left out only at the end of the text; anything after the hours
            // must be two digits, with or without a colon.
            if (pos < s.size()) {
                if (s.at(pos) == QLatin1Char(':'))
                    ++pos;
                if (!digits(s, pos, 2, om))
                    return std::nullopt;
            }
            if (oh > 23 || om > 59)
                return std::nullopt;
            const int offset = oh * 60 + om;
            // Subtracting the offset gives UTC: 2025-03-07T00:30+01:00 becomes 2025-03-06 23:30,
            // shown as 06.03.2025.
            minutes += z == QLatin1Char('+') ? -offset : offset;
        } else {
            return std::nullopt;
        }
    }
    if (pos != s.size())
        return std::nullopt;

    // Floor division: -30 minutes gives day -1, not day 0.
    const long long days = minutes >= 0 ? minutes / 1440 : -((-minutes + 1439) / 1440);
    Parsed p{};
    civilFromDays(days, p.year, p.month, p.day);
    // An offset can carry the date out of four-digit years: not readable.
    if (p.year < 0 || p.year > 9999)
        return std::nullopt;
    return p;
}

} // namespace

QString formatGermanDate(const QString &date)
{
    if (date.isEmpty())
        return QString(""); // never a null text
    const auto parsed = parseIso(date);
    if (!parsed)
        return date;
    // The year is not padded, so year 0099 shows as 99.
    return QStringLiteral("%1.%2.%3")
        .arg(parsed->day, 2, 10, QLatin1Char('0'))
        .arg(parsed->month, 2, 10, QLatin1Char('0'))
        .arg(parsed->year);
}

QString formatGermanDate(const std::optional<QString> &date)
{
    // An absent value gives the same empty, non-null text as an empty one.
    return date ? formatGermanDate(*date) : QString("");
}
