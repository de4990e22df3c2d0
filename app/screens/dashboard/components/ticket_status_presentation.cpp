/*
 * Maps ticket status strings to German labels and to colours, and draws the status pill, either as
 * a widget of its own or painted into a rect by delegates such as the ticket list rows. The order
 * of the label table is the order of the filter chips. A status the table lacks shows its raw
 * string in dimmed white. sizeFor and paint share labelFont, so a pill drawn into the rect sizeFor
 * gives fits its text.
 */
#include "screens/dashboard/components/ticket_status_presentation.h"

#include "api/reply.h"
#include "theme/app_theme.h"
#include "ui/text_width.h"

#include <QPainter>

const QList<TicketStatusEntry> &ticketStatusLabels()
{
    // Built once on the first call and shared by every caller afterwards.
    static const QList<TicketStatusEntry> table{
        {QStringLiteral("open"), QStringLiteral("Offen")},
        {QStringLiteral("in_progress"), QStringLiteral("In Bearbeitung")},
        {QStringLiteral("waiting"), QStringLiteral("Wartet auf Kunde")},
        {QStringLiteral("closed"), QStringLiteral("Geschlossen")},
    };
    return table;
}

QString ticketStatusLabel(const QString &status)
{
    for (const TicketStatusEntry &entry : ticketStatusLabels())
        if (entry.status == status)
            return entry.label;
    // Unknown statuses, the empty string among them, come back unchanged.
    return status;
}

QColor ticketStatusColor(const QString &status)
{
    if (status == QLatin1String("open"))
        return theme::kAccent;
    if (status == QLatin1String("in_progress"))
        return theme::kAmber;
    if (status == QLatin1String("closed"))
        return theme::kGreen;
    // "waiting" and unknown statuses share this dimmed white.
    return theme::white(0.54);
}

QString ticketStatusOf(const nlohmann::ordered_json &ticket)
{
    return api::textOf(ticket, "status");
}

TicketStatusPill::TicketStatusPill(const QString &status, QWidget *parent) : QWidget(parent), m_status(status)
{
    setObjectName(QStringLiteral("ticketStatusPill"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(label());
}

void TicketStatusPill::setStatus(const QString &status)
{
    // An unchanged status skips the geometry update and the repaint.
    if (status == m_status)
        return;
    m_status = status;
    setAccessibleName(label());
    // The label's width sets the size hint, so the layout has to learn of the new size.
    updateGeometry();
    update();
}

QSize TicketStatusPill::sizeHint() const
{
    return sizeFor(m_status);
}

QFont TicketStatusPill::labelFont()
{
    return theme::font(theme::kBodyFamily, 700, 11);
}

QSize TicketStatusPill::sizeFor(const QString &status)
{
    const QFontMetrics fm(labelFont());
    // 8 pixels of padding on each side of the text and 4 above and below.
    return {ui::textWidth(labelFont(), ticketStatusLabel(status)) + 16, fm.height() + 8};
}

void TicketStatusPill::paint(QPainter &painter, const QRect &rect, const QString &status)
{
    const QColor color = ticketStatusColor(status);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(theme::withOpacity(color, 0.15));
    painter.drawRoundedRect(QRectF(rect), 10, 10);
    painter.setFont(labelFont());
    painter.setPen(color);
    painter.drawText(rect, Qt::AlignCenter | Qt::TextSingleLine, ticketStatusLabel(status));
    painter.restore();
}

void TicketStatusPill::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    paint(p, rect(), m_status);
}
