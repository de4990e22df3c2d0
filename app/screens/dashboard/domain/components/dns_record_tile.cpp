/*
 * Geometry and painting of a DNS record tile, for a list that paints its rows instead of holding
 * widgets. height, editRect and deleteRect give the layout that the delegate and the screen's hit
 * test share, so the painted buttons and the clickable ones match. paint draws the rounded
 * surface, the type badge, and name and value elided to the room left of the buttons. It draws the
 * buttons only for a record with an id.
 */
#include "screens/dashboard/domain/components/dns_record_tile.h"

#include "theme/app_theme.h"
#include "theme/icons.h"
#include "ui/plain_text.h"
#include "ui/text_width.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

namespace {

constexpr int kPadding = 16;
// The round area of each button; the icon inside it is 20.
constexpr int kButton = 36;

QFont badgeFont() { return theme::font(theme::kBodyFamily, 700, 12); }
QFont nameFont() { return theme::font(theme::kBodyFamily, 500, 15); }
QFont valueFont() { return theme::font(theme::kBodyFamily, 400, 12); }

} // namespace

DnsRecord DnsRecord::fromJson(const api::Json &record)
{
    if (!record.is_object())
        return {};
    return {api::textOf(record, "id"), api::textOf(record, "type"), api::textOf(record, "name"),
            api::textOf(record, "value")};
}

namespace dns_record_tile {

int height()
{
    // Name above value with 2 between. For line heights of 18 and 15 that is 35, under the
    // button's 36, so the tile is 16 + 36 + 16 = 68.
    const int text = QFontMetrics(nameFont()).height() + 2 + QFontMetrics(valueFont()).height();
    return kPadding + qMax(kButton, text) + kPadding;
}

QRect deleteRect(const QRect &tile)
{
    // The button reaches 6 into the right padding and is centred vertically. For a tile with right
    // 399: 399 - 16 + 6 - 36 + 1 = 354, so it spans 354 to 389, 10 short of the edge.
    return {tile.right() - kPadding + 6 - kButton + 1, tile.top() + (tile.height() - kButton) / 2, kButton, kButton};
}

QRect editRect(const QRect &tile)
{
    // Directly left of delete and touching it: 318 to 353 in that example.
    return deleteRect(tile).translated(-kButton, 0);
}

int badgeWidth(const QString &type)
{
    // 10 of padding at each side of the text.
    return ui::textWidth(badgeFont(), ui::oneLineText(type)) + 20;
}

void paint(QPainter &painter, const QRect &tile, const DnsRecord &record, QStyle::State state, bool busy,
           int hoveredButton, int sharedBadgeWidth)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath box;
    box.addRoundedRect(QRectF(tile), 18, 18);
    painter.fillPath(box, theme::kSurface);
    if (state & QStyle::State_HasFocus) {
        // The 2-pixel pen is centred on the outline; the clip keeps its outer half inside the tile
        // and out of its neighbours.
        painter.setClipRect(tile);
        painter.setPen(QPen(theme::withOpacity(theme::kAccent, 0.8), 2));
        painter.drawPath(box);
        painter.setClipping(false);
    }

    const QRect inner = tile.adjusted(kPadding, kPadding, -kPadding, -kPadding);
    const QFont badge = badgeFont();
    const QFontMetrics bm(badge);
    const QString type = ui::oneLineText(record.type);
    // Never narrower than its own text, so a shared width that is too small, or the default 0,
    // still fits the type.
    const QSize badgeSize(qMax(sharedBadgeWidth, badgeWidth(type)), bm.height() + 12);
    const QRect badgeRect(inner.left(), inner.top() + (inner.height() - badgeSize.height()) / 2, badgeSize.width(),
                          badgeSize.height());
    painter.setPen(Qt::NoPen);
    painter.setBrush(theme::withOpacity(theme::kAccent, 0.15));
    painter.drawRoundedRect(badgeRect, 10, 10);
    painter.setFont(badge);
    painter.setPen(theme::kAccent);
    painter.drawText(badgeRect, Qt::AlignCenter, type);

    const QRect edit = editRect(tile);
    const int left = badgeRect.right() + 1 + 12;
    // The texts end 8 before the edit button; the width is clamped to 0 so the rects are never
    // negative when the badge takes the room.
    const int width = qMax(0, edit.left() - 8 - left);
    const QFontMetrics nm(nameFont());
    const QFontMetrics vm(valueFont());
    const int top = inner.top() + (inner.height() - (nm.height() + 2 + vm.height())) / 2;
    painter.setFont(nameFont());
    painter.setPen(theme::kWhite);
    painter.drawText(QRect(left, top, width, nm.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     nm.elidedText(ui::oneLineText(record.name), Qt::ElideRight, width));
    painter.setFont(valueFont());
    painter.setPen(theme::white(0.54));
    painter.drawText(QRect(left, top + nm.height() + 2, width, vm.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     vm.elidedText(ui::oneLineText(record.value), Qt::ElideRight, width));

    const QRect buttons[2] = {edit, deleteRect(tile)};
    const char *names[2] = {"edit", "delete_outline"};
    // A record without an id gets neither button, as in the screen's hit test.
    for (int i = 0; i < (record.hasId() ? 2 : 0); ++i) {
        // While busy there is no hover circle, and the icons are drawn greyer.
        if (!busy && hoveredButton == i) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(theme::white(0.08));
            painter.drawEllipse(buttons[i]);
        }
        icons::paint(painter, buttons[i], QLatin1String(names[i]), busy ? theme::white(0.24) : theme::white(0.70), 20);
    }
    painter.restore();
}

} // namespace dns_record_tile
