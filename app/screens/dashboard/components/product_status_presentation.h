#pragma once
// Label and colour of each product status, shared by the product list and
// the header card of every product screen.

#include "models/product_status.h"

#include <QColor>
#include <QString>

namespace ui {
class StatusPill;
}
class QWidget;

// "Aktiv", "Gesperrt", ...; the raw status text for unknown.
QString productStatusLabel(ProductStatus status, const QString &statusRaw);
QColor productStatusColor(ProductStatus status);
// The pill of the status; label given for the cases that differ ("Zahlung offen").
ui::StatusPill *createProductStatusPill(ProductStatus status, const QString &label, QWidget *parent = nullptr);
