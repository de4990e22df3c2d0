// The date formatter: a text it reads becomes a real day.month.year; any
// other text comes back unchanged.

#include "fuzz_support.h"

#include "constants.h"

#include <QDate>
#include <QRegularExpression>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::ensureApplication();
    const QString in = QString::fromUtf8(fuzz::bytes(data, size));
    const QString out = formatGermanDate(in);
    if (in.isEmpty()) {
        fuzz::check(!out.isNull() && out.isEmpty(), "empty gives empty");
        return 0;
    }
    if (out == in)
        return 0;
    static const QRegularExpression shape(QStringLiteral("^([0-9]{2})\\.([0-9]{2})\\.([0-9]{1,4})$"));
    const QRegularExpressionMatch m = shape.match(out);
    fuzz::check(m.hasMatch(), "day.month.year", in + QStringLiteral(" -> ") + out);
    // ISO 8601 has a year 0 (a leap year, like 2000); QDate has none.
    const int year = m.captured(3).toInt();
    fuzz::check(QDate(year == 0 ? 2000 : year, m.captured(2).toInt(), m.captured(1).toInt()).isValid(), "a real date",
                in + QStringLiteral(" -> ") + out);
    // An ISO 8601 date is ASCII: anything else is no date it may read.
    for (const QChar c : in)
        fuzz::check(c.unicode() < 0x80, "only ASCII is read", in);
    return 0;
}
