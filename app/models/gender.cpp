/*
 * Maps server forms and display forms alike onto one of the three display forms.
 */
#include "gender.h"

namespace gender {

QStringList choices() { return {kHerr, kFrau, kOhneAnrede}; }

QString displayForm(const QString &stored)
{
    if (stored == QLatin1String("MALE") || stored == kHerr)
        return kHerr;
    if (stored == QLatin1String("FEMALE") || stored == kFrau)
        return kFrau;
    return kOhneAnrede;
}

} // namespace gender
