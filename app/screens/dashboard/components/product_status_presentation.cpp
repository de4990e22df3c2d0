/*
 * Maps a ProductStatus to its German label and its colour. A StatusPill is built from the colour
 * and from whatever label the caller passes in. An unknown status falls back to the raw status
 * text and to a neutral grey.
 */
#include "screens/dashboard/components/product_status_presentation.h"

#include "theme/app_theme.h"
#include "ui/controls.h"

QString productStatusLabel(ProductStatus status, const QString &statusRaw)
{
    switch (status) {
    case ProductStatus::active:
        return QStringLiteral("Aktiv");
    case ProductStatus::suspended:
        return QStringLiteral("Gesperrt");
    case ProductStatus::pending:
        return QStringLiteral("In Bearbeitung");
    case ProductStatus::provisioning:
        return QStringLiteral("Wird eingerichtet");
    case ProductStatus::error:
        return QStringLiteral("Fehler");
    case ProductStatus::unknown:
        // Breaks out of the switch so the raw text is returned after it.
        break;
    }
    return statusRaw;
}

QColor productStatusColor(ProductStatus status)
{
    switch (status) {
    case ProductStatus::active:
        return theme::kGreen;
    case ProductStatus::suspended:
    case ProductStatus::error:
        return theme::kRed;
    case ProductStatus::pending:
    case ProductStatus::provisioning:
        return theme::kAmber;
    case ProductStatus::unknown:
        break;
    }
    // Neutral grey for unknown, set apart from the three status colours.
    return theme::white(0.54);
}

ui::StatusPill *createProductStatusPill(ProductStatus status, const QString &label, QWidget *parent)
{
    // The colour always follows the status, even when the caller passes a different label.
    auto *pill = new ui::StatusPill(label, productStatusColor(status), parent);
    pill->setObjectName(QStringLiteral("productStatusPill"));
    return pill;
}
