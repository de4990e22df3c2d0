#include "screens/dashboard/tickets/tickets_screen.h"

#include "api/reply.h"
#include "main.h"
#include "screens/dashboard/components/ticket_status_presentation.h"
#include "screens/dashboard/tickets/ticket_create_screen.h"
#include "screens/dashboard/tickets/ticket_detail_screen.h"
#include "tavrel.h"
#include "theme/app_theme.h"
#include "theme/icons.h"
#include "ui/controls.h"
#include "ui/list_view.h"
#include "ui/navigator.h"
#include "ui/row_model.h"

#include <QAbstractItemDelegate>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

constexpr int kBadge = 40;

QFont titleFont()
{
    return theme::font(theme::kBodyFamily, 700, 15);
}

// Pushed screens report a change only with exactly true.
bool isTrue(const QVariant &result)
{
    return result.typeId() == QMetaType::Bool && result.toBool();
}

QVariant rowData(const TicketListItem &ticket, int role)
{
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return ticket.title;
    case Qt::AccessibleDescriptionRole:
        return ticketStatusLabel(ticket.status);
    case Qt::UserRole:
        return ticket.id;
    case Qt::UserRole + 1:
        return ticket.status;
    default:
        return {};
    }
}

// One row: badge in the status colour, the title on one line, the pill.
class TicketTile : public QAbstractItemDelegate {
public:
    TicketTile(const ui::RowModel<TicketListItem> *model, QObject *parent)
        : QAbstractItemDelegate(parent), m_model(model)
    {
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const TicketListItem &ticket = m_model->at(index.row());
        const QRect rect = option.rect;
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        QPainterPath tile;
        tile.addRoundedRect(QRectF(rect), 12, 12);
        painter->fillPath(tile, theme::kSurface);
        if (option.state & (QStyle::State_Sunken | QStyle::State_MouseOver))
            painter->fillPath(tile, theme::white(option.state & QStyle::State_Sunken ? 0.08 : 0.04));
        if (option.state & QStyle::State_HasFocus) {
            painter->save();
            painter->setClipRect(rect);
            painter->setPen(QPen(theme::withOpacity(theme::kAccent, 0.8), 2));
            painter->drawPath(tile);
            painter->restore();
        }

        const QRect c = rect.adjusted(12, 12, -12, -12);
        const QColor color = ticketStatusColor(ticket.status);
        const QRect badge(c.left(), c.top() + (c.height() - kBadge) / 2, kBadge, kBadge);
        painter->setPen(Qt::NoPen);
        painter->setBrush(theme::withOpacity(color, 0.15));
        painter->drawRoundedRect(badge, 14, 14);
        icons::paint(*painter, badge, QStringLiteral("confirmation_number"), color, kBadge / 2);

        const QSize pillSize = TicketStatusPill::sizeFor(ticket.status);
        const QRect pill(QPoint(c.right() + 1 - pillSize.width(), c.top() + (c.height() - pillSize.height()) / 2),
                         pillSize);
        TicketStatusPill::paint(*painter, pill, ticket.status);

        const int left = badge.right() + 1 + 12;
        const QRect title(left, c.top(), qMax(0, pill.left() - 12 - left), c.height());
        const QFont font = titleFont();
        painter->setFont(font);
        painter->setPen(theme::kWhite);
        QString shown = ticket.title;
        shown.replace(QLatin1Char('\n'), QLatin1Char(' '));
        painter->drawText(title, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                          QFontMetrics(font).elidedText(shown, Qt::ElideRight, title.width()));
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const override
    {
        return {option.rect.width(), 12 + qMax(kBadge, QFontMetrics(titleFont()).height()) + 12};
    }

private:
    const ui::RowModel<TicketListItem> *m_model;
};

QList<TicketListItem> itemsOf(const api::Json &list)
{
    QList<TicketListItem> tickets;
    tickets.reserve(qsizetype(list.size()));
    for (const api::Json &entry : list)
        tickets.append({api::textOf(entry, "id"), api::textOf(entry, "title"), ticketStatusOf(entry)});
    return tickets;
}

} // namespace

TicketsScreen::TicketsScreen(QWidget *parent)
    : ui::Page(Options{.title = QStringLiteral("Meine Tickets"), .maxWidth = 0, .scrolls = false,
                       .margins = QMargins(0, 0, 0, 0)},
               parent)
{
    setObjectName(QStringLiteral("ticketsScreen"));
    QVBoxLayout *v = content();

    // The chips scroll sideways when the window is narrow.
    auto *chipArea = new QScrollArea;
    chipArea->setObjectName(QStringLiteral("ticketFilterChips"));
    chipArea->setFrameShape(QFrame::NoFrame);
    chipArea->setWidgetResizable(true);
    chipArea->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    chipArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    chipArea->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto *chipRow = new QWidget;
    chipRow->setAutoFillBackground(false);
    auto *chips = new QHBoxLayout(chipRow);
    chips->setContentsMargins(16, 8, 16, 8);
    chips->setSpacing(8);
    chips->addWidget(_filterChip(std::nullopt, QStringLiteral("Alle")));
    for (const TicketStatusEntry &entry : ticketStatusLabels())
        chips->addWidget(_filterChip(entry.status, entry.label));
    chips->addStretch(1);
    chipArea->setWidget(chipRow);
    chipArea->viewport()->setAutoFillBackground(false);
    chipArea->setFixedHeight(chipRow->sizeHint().height());
    v->addWidget(chipArea);

    m_list = new ui::ListView;
    m_list->setObjectName(QStringLiteral("ticketList"));
    m_model = new ui::RowModel<TicketListItem>([](const TicketListItem &t) { return t.id; }, rowData, this);
    m_list->setModel(m_model);
    m_list->setDelegate(new TicketTile(m_model, m_list));
    m_list->setSpacing(10);
    // Room below the last row for the floating button.
    m_list->setContentMargins(QMargins(16, 8, 16, 16 + ui::FloatingAddButton::kSize + ui::FloatingAddButton::kMargin));
    m_list->setEmptyMessage(QStringLiteral("Keine Tickets"));
    v->addWidget(m_list, 1);
    connect(m_list, &ui::ListView::refreshRequested, this, [this] { _load(); });
    connect(m_list, &ui::ListView::activated, this, [this](const QModelIndex &index) {
        if (index.isValid() && index.row() < m_model->rowCount())
            _openTicket(m_model->at(index.row()).id);
    });

    m_add = new ui::FloatingAddButton(this, QStringLiteral("Neues Ticket"));
    connect(m_add, &QPushButton::clicked, this, [this] { _createTicket(); });

    syncChips();
    _load();
}

QPushButton *TicketsScreen::_filterChip(const std::optional<QString> &value, const QString &label)
{
    auto *chip = new ui::ChoiceChip(label);
    chip->setObjectName(QStringLiteral("ticketChip_") + value.value_or(QStringLiteral("all")));
    m_chips << chip;
    m_chipValues << value;
    connect(chip, &QPushButton::clicked, this, [this, value] { selectFilter(value); });
    return chip;
}

void TicketsScreen::selectFilter(const std::optional<QString> &value)
{
    // Also a tap on the selected chip: it stays selected and loads again.
    const bool changed = value != _status;
    _status = value;
    syncChips();
    if (changed)
        showLoading(false);
    _load();
}

void TicketsScreen::syncChips()
{
    for (int i = 0; i < m_chips.size(); ++i)
        m_chips.at(i)->setChecked(m_chipValues.at(i) == _status);
}

void TicketsScreen::showLoading(bool keepRows)
{
    // Another filter's rows are no preview of this one's.
    if (!keepRows)
        m_model->setRows({});
    m_list->setLoading();
}

QCoro::Task<void> TicketsScreen::_load()
{
    QPointer<TicketsScreen> self(this);
    const quint64 generation = ++m_generation;
    _loading = true;
    _error = false;
    showLoading(true);
    const std::optional<QString> status = _status;
    QPointer<Tavrel> t(::tavrel);
    std::optional<api::Json> result;
    if (t)
        result = co_await t->getTickets(status);
    if (!self || !self->isOpen() || generation != m_generation)
        co_return; // closed, or a newer load is under way
    _tickets = result ? itemsOf(*result) : QList<TicketListItem>();
    _error = !result.has_value();
    _loading = false;
    if (_error) {
        m_list->setFailed(QStringLiteral("Tickets konnten nicht geladen werden."));
        co_return;
    }
    m_model->setRows(_tickets);
    m_list->showRows();
}

QCoro::Task<void> TicketsScreen::_openTicket(QString ticketId)
{
    QPointer<TicketsScreen> self(this);
    const QVariant result = co_await ui::Navigator::instance().push(new TicketDetailScreen(ticketId));
    if (self && self->isOpen() && isTrue(result))
        self->_load();
}

QCoro::Task<void> TicketsScreen::_createTicket()
{
    QPointer<TicketsScreen> self(this);
    const QVariant result = co_await ui::Navigator::instance().push(new TicketCreateScreen);
    if (self && self->isOpen() && isTrue(result))
        self->_load();
}
