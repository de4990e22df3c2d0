#pragma once
// One image file chosen by the user, and its bytes as a data address.

#include <QCoroTask>
#include <QString>

#include <optional>

namespace platform {

// The chosen file's path; none when cancelled or when no selector answers.
QCoro::Task<std::optional<QString>> pickImage(QString label = QStringLiteral("Bilder"));
// "data:<type>;base64,<bytes>" with the type looked up from the file name;
// none when the file can't be read.
std::optional<QString> imageDataUrl(const QString &path);

} // namespace platform
