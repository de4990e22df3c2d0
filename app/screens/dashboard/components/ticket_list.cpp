/*
 * Builds the ticket list: a row of filter chips that scrolls sideways, above a list view whose
 * rows TicketTile paints from a RowModel of TicketListItem. A chip sets the status filter and
 * calls _load. _load asks the subclass's fetchTickets for the rows, drops any reply that is not
 * from the newest load or that arrives after the screen closed, and turns the JSON array into
 * items with itemsOf. Activating a row asks the subclass for a conversation screen, hands it
 * reloadIfOpen as its late-change handler and pushes it. The list reloads when that screen returns
 * a bool true. The constructor loads nothing; start makes the first load.
 */
#include "screens/dashboard/components/ticket_list.h"

#include "api/reply.h"
#include "main.h"
#include "screens/dashboard/components/ticket_conversation.h"
#include "screens/dashboard/components/ticket_status_presentation.h"
#include "tavrel.h"
#include "theme/app_theme.h"
#include "theme/icons.h"
#include "ui/controls.h"
#include "ui/list_view.h"
#include "ui/max_content_width.h"
#include "ui/navigator.h"
#include "ui/plain_text.h"
#include "ui/row_model.h"

#include <QAbstractItemDelegate>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// Side of the square status badge and the least text height a row reserves in sizeHint; the icon
// is drawn at half of it (20).
constexpr int kBadge = 40;

QFont titleFont() { return theme::font(theme::kBodyFamily, 700, 15); }
QFont customerFont() { return theme::font(theme::kBodyFamily, 400, 12); }
QFont assigneeFont() { return theme::font(theme::kBodyFamily, 400, 11); }

// Pushed screens report a change only with exactly true.
bool isTrue(const QVariant &result)
{
    // toBool alone would also accept the string "true" or the int 1, so the type is checked first;
    // an empty QVariant counts as no change.
    return result.typeId() == QMetaType::Bool && result.toBool();
}

QString assigneeLine(const TicketListItem &ticket)
{
    // Empty when unassigned; the tile draws this line only when assignee is set.
    return ticket.assignee ? QStringLiteral("Zugewiesen: ") + *ticket.assignee : QString();
}

// Roles not listed give an empty QVariant; the customer role gives an empty string rather than an
// empty QVariant when the row names no customer.
QVariant rowData(const TicketListItem &ticket, int role)
{
    switch (role) {
    case Qt::DisplayRole:
        return ticket.title;
    case Qt::AccessibleTextRole:
        return ticket.customer ? ticket.title + QStringLiteral(", ") + *ticket.customer : ticket.title;
    case Qt::AccessibleDescriptionRole:
        return ticketStatusLabel(ticket.status);
    case Qt::UserRole:
        return ticket.id;
    case Qt::UserRole + 1:
        return ticket.customer.value_or(QString());
    case Qt::UserRole + 2:
        return assigneeLine(ticket);
    case Qt::UserRole + 3:
        return ticket.status;
    default:
        return {};
    }
}

// One row: badge in the status colour, the title (with the customer and
// the assignee below it where the list names them), the status pill.
class TicketTile : public QAbstractItemDelegate {
public:
    // people only decides the row height in sizeHint; paint draws the customer and assignee lines
    // whenever the item has them.
    TicketTile(const ui::RowModel<TicketListItem> *model, bool people, QObject *parent)
        : QAbstractItemDelegate(parent), m_model(model), m_people(people)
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
        // Sunken wins over MouseOver: a pressed row gets 8% white over the surface, a hovered one
        // 4%.
        if (option.state & (QStyle::State_Sunken | QStyle::State_MouseOver))
            painter->fillPath(tile, theme::white(option.state & QStyle::State_Sunken ? 0.08 : 0.04));
        if (option.state & QStyle::State_HasFocus) {
            painter->save();
            // The 2-pixel outline is centred on the path, so half of it would fall outside the
            // row; the clip keeps it out of the spacing between rows.
            painter->setClipRect(rect);
            painter->setPen(QPen(theme::withOpacity(theme::kAccent, 0.8), 2));
            painter->drawPath(tile);
            painter->restore();
        }

        // Content inset of 12 on each side, the same 12 + … + 12 that sizeHint adds around the
        // text.
        const QRect c = rect.adjusted(12, 12, -12, -12);
        const QColor color = ticketStatusColor(ticket.status);
        // Centred vertically: with a content height of 88 the badge's top is c.top() + 24.
        const QRect badge(c.left(), c.top() + (c.height() - kBadge) / 2, kBadge, kBadge);
        painter->setPen(Qt::NoPen);
        painter->setBrush(theme::withOpacity(color, 0.15));
        painter->drawRoundedRect(badge, 14, 14);
        icons::paint(*painter, badge, QStringLiteral("confirmation_number"), color, kBadge / 2);

        const QSize pillSize = TicketStatusPill::sizeFor(ticket.status);
        // QRect::right() is left + width - 1, so right() + 1 - width puts the pill's right edge
        // flush with the content's right edge.
        const QRect pill(QPoint(c.right() + 1 - pillSize.width(), c.top() + (c.height() - pillSize.height()) / 2),
                         pillSize);
        TicketStatusPill::paint(*painter, pill, ticket.status);

        // Text runs from 12 pixels after the badge to 12 pixels before the pill; qMax stops the
        // width going negative when the pill leaves no room, which elides the text to nothing.
        const int left = badge.right() + 1 + 12;
        const int width = qMax(0, pill.left() - 12 - left);
        const QFontMetrics tm(titleFont()), cm(customerFont()), am(assigneeFont());
        // Only the lines the item has count here, so a row without a customer or an assignee
        // centres its title alone, even though sizeHint kept room for three lines.
        const int textHeight = tm.height() + (ticket.customer ? cm.height() : 0) + (ticket.assignee ? am.height() : 0);
        int y = c.top() + (c.height() - textHeight) / 2;
        // Each call draws into its own band one font height tall and moves y down by that height,
        // so the order of the calls below is the order of the lines.
        auto line = [&](const QFont &font, const QFontMetrics &fm, const QColor &pen, const QString &text) {
            painter->setFont(font);
            painter->setPen(pen);
            painter->drawText(QRect(left, y, width, fm.height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                              fm.elidedText(ui::oneLineText(text), Qt::ElideRight, width));
            y += fm.height();
        };
        line(titleFont(), tm, theme::kWhite, ticket.title);
        if (ticket.customer)
            line(customerFont(), cm, theme::white(0.54), *ticket.customer);
        if (ticket.assignee)
            line(assigneeFont(), am, theme::white(0.38), assigneeLine(ticket));
        painter->restore();
    }

    // Every row gets the same height whatever it holds. For example, with a title height of 20 and
    // line heights of 16 and 15, people rows are 12 + max(40, 51) + 12 = 75 tall; without people
    // they are 12 + 40 + 12 = 64 while the title is under 40 tall.
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const override
    {
        // Uniform rows: room for the longest form.
        int text = QFontMetrics(titleFont()).height();
        if (m_people)
            text += QFontMetrics(customerFont()).height() + QFontMetrics(assigneeFont()).height();
        return {option.rect.width(), 12 + qMax(kBadge, text) + 12};
    }

private:
    const ui::RowModel<TicketListItem> *m_model;
    bool m_people;
};

// Empty string when the key is missing or not an object, so a row in people mode always has a
// customer, possibly blank.
QString nameIn(const api::Json &entry, const char *key)
{
    const auto it = entry.find(key);
    return it != entry.end() && it->is_object() ? api::textOf(*it, "name") : QString();
}

// A reply that is not an array gives an empty list, shown as "Keine Tickets" rather than as a
// failure; entries that are not objects are skipped and the server's order is kept.
QList<TicketListItem> itemsOf(const api::Json &list, bool people)
{
    QList<TicketListItem> tickets;
    if (!list.is_array())
        return tickets;
    tickets.reserve(qsizetype(list.size()));
    for (const api::Json &entry : list) {
        if (!entry.is_object())
            continue;
        TicketListItem item{api::textOf(entry, "id"), api::textOf(entry, "title"), ticketStatusOf(entry),
                            std::nullopt, std::nullopt};
        if (people) {
            // The customer is always set in people mode, even to an empty string; the assignee is
            // set only when assigned_to is an object.
            item.customer = nameIn(entry, "customer");
            const auto assigned = entry.find("assigned_to");
            if (assigned != entry.end() && assigned->is_object())
                item.assignee = api::textOf(*assigned, "name");
        }
        tickets.append(item);
    }
    return tickets;
}

} // namespace

// No page width limit, scrolling or margins: the chip strip and the list view keep their own width
// limits and scroll themselves.
TicketListScreen::TicketListScreen(const Setup &setup, QWidget *parent)
    : ui::Page(Options{.title = setup.title, .maxWidth = 0, .scrolls = false, .margins = QMargins(0, 0, 0, 0)},
               parent),
      m_setup(setup)
{
    QVBoxLayout *v = content();

    // The chips scroll sideways when the window is narrow.
    auto *chipArea = new QScrollArea;
    chipArea->setObjectName(m_setup.name + QStringLiteral("FilterChips"));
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
    // m_chips and m_chipValues are appended side by side, so index i of both names the same chip;
    // "Alle" with no value comes first.
    chips->addWidget(_filterChip(std::nullopt, QStringLiteral("Alle")));
    for (const TicketStatusEntry &entry : ticketStatusLabels())
        chips->addWidget(_filterChip(entry.status, entry.label));
    chips->addStretch(1);
    chipArea->setWidget(chipRow);
    chipArea->viewport()->setAutoFillBackground(false);
    // Fixed to the chip row's height, so the strip never takes vertical room from the list.
    chipArea->setFixedHeight(chipRow->sizeHint().height());
    // The chips line up with the cards below them.
    v->addWidget(new ui::MaxContentWidth(chipArea, theme::kListColumn + 32));

    m_list = new ui::ListView;
    m_list->setObjectName(m_setup.name + QStringLiteral("List"));
    // Rows are keyed by ticket id.
    m_model = new ui::RowModel<TicketListItem>([](const TicketListItem &t) { return t.id; }, rowData, this);
    m_list->setModel(m_model);
    m_list->setDelegate(new TicketTile(m_model, m_setup.people, m_list));
    m_list->setSpacing(10);
    // bottomRoom adds to the usual 16 below the last row.
    m_list->setContentMargins(QMargins(16, 8, 16, 16 + m_setup.bottomRoom));
    m_list->setMaxContentWidth(theme::kListColumn);
    m_list->setEmptyMessage(QStringLiteral("Keine Tickets"));
    m_list->setEmptyTop(120);
    v->addWidget(m_list, 1);
    // The returned task is dropped; a QCoro task runs on its own up to its first co_await.
    connect(m_list, &ui::ListView::refreshRequested, this, [this] { _load(); });
    connect(m_list, &ui::ListView::activated, this, [this](const QModelIndex &index) {
        // An index from a row that is no longer in the model is ignored.
        if (index.isValid() && index.row() < m_model->rowCount())
            _openTicket(m_model->at(index.row()).id);
    });
    // _status starts empty, so "Alle" is checked at first.
    syncChips();
}

void TicketListScreen::start()
{
    _load();
}

QPushButton *TicketListScreen::_filterChip(const std::optional<QString> &value, const QString &label)
{
    auto *chip = new ui::ChoiceChip(label);
    // "all" stands in for the missing value, so object names look like "<name>Chip_open" or
    // "<name>Chip_all".
    chip->setObjectName(m_setup.name + QStringLiteral("Chip_") + value.value_or(QStringLiteral("all")));
    m_chips << chip;
    m_chipValues << value;
    connect(chip, &QPushButton::clicked, this, [this, value] { selectFilter(value); });
    return chip;
}

void TicketListScreen::selectFilter(const std::optional<QString> &value)
{
    // Also a tap on the selected chip: it stays selected and loads again.
    const bool changed = value != _status;
    _status = value;
    syncChips();
    // Another filter's rows are no preview of this one's.
    if (changed)
        m_model->setRows({});
    _load();
}

void TicketListScreen::syncChips()
{
    // Relies on m_chips and m_chipValues being filled in step by _filterChip.
    for (int i = 0; i < m_chips.size(); ++i)
        m_chips.at(i)->setChecked(m_chipValues.at(i) == _status);
}

QCoro::Task<void> TicketListScreen::_load()
{
    // The screen can be destroyed while the fetch is awaited; self is checked before any member is
    // touched again.
    QPointer<TicketListScreen> self(this);
    // A load still in flight now holds an older generation and throws its reply away in the check
    // below.
    const quint64 generation = ++m_generation;
    _loading = true;
    _error = false;
    m_list->setLoading();
    // Copied before the await, so the request uses the filter chosen when the load began.
    const std::optional<QString> status = _status;
    QPointer<Tavrel> t(::tavrel);
    std::optional<api::Json> result;
    // Without the global tavrel no request is made and the load is shown as failed.
    if (t)
        result = co_await fetchTickets(t, status);
    if (!self || !self->isOpen() || generation != m_generation)
        co_return; // closed, or a newer load is under way
    _tickets = result ? itemsOf(*result, m_setup.people) : QList<TicketListItem>();
    _error = !result.has_value();
    _loading = false;
    if (_error) {
        m_model->setRows({});
        m_list->setFailed(QStringLiteral("Tickets konnten nicht geladen werden."));
        co_return;
    }
    m_model->setRows(_tickets);
    m_list->showRows();
}

QCoro::Task<void> TicketListScreen::_openTicket(QString ticketId)
{
    TicketConversationScreen *conversation = conversationFor(ticketId);
    // The handler is set before the push so that a change the conversation finishes after the user
    // came back still reloads this list.
    conversation->setChangedLater(reloadIfOpen());
    co_await openAndReload(conversation);
}

std::function<void()> TicketListScreen::reloadIfOpen()
{
    // Holds only a QPointer, so the handler can outlive the list and then does nothing.
    return [list = QPointer<TicketListScreen>(this)] {
        if (list && list->isOpen())
            list->_load();
    };
}

QCoro::Task<void> TicketListScreen::openAndReload(QWidget *screen)
{
    QPointer<TicketListScreen> self(this);
    // Resumes when the pushed screen is done; the list may have been closed or destroyed
    // meanwhile, so self is checked again.
    const QVariant result = co_await ui::Navigator::instance().push(screen);
    if (self && self->isOpen() && isTrue(result))
        self->_load();
}
