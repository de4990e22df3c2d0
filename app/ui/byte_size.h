#pragma once
// A byte count as the screens show it: a decimal point, to the nearest
// value (halves away from zero).

#include <QString>

namespace ui {

enum class SizeSteps {
    // Backups: megabytes with no decimals, from 1024 MB gigabytes with one
    // ("0 MB", "1024 MB", "1.0 GB").
    megabytes,
    // Files: bytes, from 1024 B kilobytes with no decimals, from 1,048,576 B
    // megabytes with one ("1023 B", "1024 KB", "1.0 MB").
    bytes,
};

QString byteSizeText(double bytes, SizeSteps steps);

} // namespace ui
