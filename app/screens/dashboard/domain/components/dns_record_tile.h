#pragma once
// One DNS record as the list shows it, painted: the type badge, name above
// value, and the edit and delete buttons at the right.

#include "api/reply.h"

#include <QRect>
#include <QString>
#include <QStyle>

class QPainter;

struct DnsRecord {
    QString id;
    QString type;
    QString name;
    QString value;

    // The record object of the server; absent keys read as empty texts.
    static DnsRecord fromJson(const api::Json &record);
    // Only a record with an id can be updated or deleted.
    bool hasId() const { return !id.isEmpty(); }
    bool operator==(const DnsRecord &) const = default;
};

namespace dns_record_tile {

int height();
QRect editRect(const QRect &tile);
QRect deleteRect(const QRect &tile);
// The width of a badge with the type; a list's badges share the widest.
int badgeWidth(const QString &type);
// The buttons grey out while a deletion runs. badgeWidth: the list's shared
// badge width (the record's own when smaller than that).
void paint(QPainter &painter, const QRect &tile, const DnsRecord &record, QStyle::State state, bool busy,
           int hoveredButton, int badgeWidth = 0);

} // namespace dns_record_tile
