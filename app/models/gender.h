#pragma once
// The salutation: display forms "Herr", "Frau", "Ohne Anrede"; the server's
// forms "MALE", "FEMALE", "WITHOUT".

#include <QString>
#include <QStringList>

namespace gender {
inline const QString kHerr = QStringLiteral("Herr");
inline const QString kFrau = QStringLiteral("Frau");
inline const QString kOhneAnrede = QStringLiteral("Ohne Anrede");

// "Herr", "Frau", "Ohne Anrede", in this order.
QStringList choices();
// "MALE"/"Herr" -> "Herr", "FEMALE"/"Frau" -> "Frau", anything else "Ohne Anrede".
QString displayForm(const QString &stored);
} // namespace gender
