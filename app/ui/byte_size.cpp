/*
 * Picks the unit from thresholds in powers of 1024, then rounds with std::round before printing
 * with fixed decimals.
 */
#include "ui/byte_size.h"

#include <cmath>

namespace ui {

namespace {

QString fixed(double value, int decimals)
{
    // Rounding before formatting sends halves away from zero; for example 1.5 with 0 decimals
    // gives "2".
    const double scale = std::pow(10.0, decimals);
    return QString::number(std::round(value * scale) / scale, 'f', decimals);
}

} // namespace

QString byteSizeText(double bytes, SizeSteps steps)
{
    if (steps == SizeSteps::megabytes) {
        const double mb = bytes / 1024 / 1024;
        if (mb >= 1024)
            return fixed(mb / 1024, 1) + QStringLiteral(" GB");
        return fixed(mb, 0) + QStringLiteral(" MB");
    }
    if (bytes >= 1048576.0)
        return fixed(bytes / 1024 / 1024, 1) + QStringLiteral(" MB");
    if (bytes >= 1024.0)
        return fixed(bytes / 1024, 0) + QStringLiteral(" KB");
    return fixed(bytes, 0) + QStringLiteral(" B");
}

} // namespace ui
