/*
 * Loads the customer's transactions through the global controller, turns each JSON entry into a
 * TransactionRow and shows the rows as painted cards in a ui::ListView. TransactionRow::from
 * derives each row's key, title, subtitle, amount and status color; rowData hands these fields to
 * the model by role for access and accessibility, while TransactionDelegate measures and paints
 * each card straight from the model's row. _load runs once on construction and again on every
 * refresh request from the list, and checks the list's load number and the page's lifetime after
 * each wait before it touches any rows.
 */
#include "screens/dashboard/account/transactions_screen.h"

#include "constants.h"
#include "main.h"
#include "screens/screen_cycle.h"
#include "tavrel.h"
#include "theme/app_theme.h"
#include "ui/controls.h"
#include "ui/list_view.h"
#include "ui/money.h"
#include "ui/plain_text.h"
#include "ui/row_model.h"
#include "ui/slices.h"
#include "ui/text_width.h"

#include <QAbstractItemDelegate>
#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>

namespace {

using Json = nlohmann::ordered_json;

// Yields an empty string for a non-object entry or a missing key; otherwise the value goes through
// ui::jsonText.
QString textOf(const Json &entry, const char *key)
{
    if (!entry.is_object())
        return {};
    const auto it = entry.find(key);
    return it == entry.end() ? QString() : ui::jsonText(*it);
}

// Each call builds a new font, so rowHeight and paint measure with the same settings.
QFont titleFont() { return theme::font(theme::kBodyFamily, 700, 15); }
QFont subtitleFont() { return theme::font(theme::kBodyFamily, 400, 12); }
QFont amountFont() { return theme::font(theme::kBodyFamily, 700, 15); }
QFont pillFont() { return theme::font(theme::kBodyFamily, 600, 11); }

// Inset on all four sides of a card, counted both in rowHeight and in paint's content rect.
constexpr int kPadding = 16;

// The Title role also serves as the accessible text. The accessible description joins subtitle,
// amount and status label with ", ", keeping empty ones: subtitle "R-1", amount "5€" and no label
// give "R-1, 5€, ".
QVariant rowData(const TransactionRow &row, int role)
{
    switch (role) {
    case transaction_row::Title:
    case Qt::AccessibleTextRole:
        return row.title;
    case transaction_row::Subtitle:
        return row.subtitle;
    case transaction_row::Amount:
        return row.amount;
    case transaction_row::StatusLabel:
        return row.statusLabel;
    case transaction_row::StatusColor:
        return row.statusColor;
    case Qt::AccessibleDescriptionRole:
        return QStringList({row.subtitle, row.amount, row.statusLabel}).join(QStringLiteral(", "));
    default:
        return {};
    }
}

// Reads rows from m_model by index rather than through the index's roles, so m_model must be the
// model that the list shows.
class TransactionDelegate : public QAbstractItemDelegate {
public:
    TransactionDelegate(const ui::RowModel<TransactionRow> *model, QObject *parent)
        : QAbstractItemDelegate(parent), m_model(model)
    {
    }

    // One height for every row: padding, then the taller of the left column (title + 4 + subtitle)
    // and the right column (amount + 4 + a pill measured for "X"), then padding. Rows without a
    // pill get the same height.
    static int rowHeight()
    {
        const int left = QFontMetrics(titleFont()).height() + 4 + QFontMetrics(subtitleFont()).height();
        const int right = QFontMetrics(amountFont()).height() + 4 + ui::StatusPill::sizeFor(QStringLiteral("X"), pillFont()).height();
        return kPadding + qMax(left, right) + kPadding;
    }

    // The width follows the option rect and the height ignores the index, since all rows are
    // equal.
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const override
    {
        return {option.rect.width(), rowHeight()};
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // Expects index.row() to lie within the model's rows.
        const TransactionRow &row = m_model->at(index.row());
        QPainter &p = *painter;
        p.save();
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath card;
        card.addRoundedRect(QRectF(option.rect), 18, 18);
        p.fillPath(card, theme::kSurface);
        // The clip keeps the 2 px ring, which is centred on the card's edge, inside the row's
        // rect.
        if (option.state & QStyle::State_HasFocus) {
            p.setClipRect(option.rect);
            p.setPen(QPen(theme::withOpacity(theme::kAccent, 0.8), 2));
            p.drawPath(card);
            p.setClipping(false);
        }
        const QRect c = option.rect.adjusted(kPadding, kPadding, -kPadding, -kPadding);

        // Right: amount and pill, as wide as they need.
        const QFontMetrics amountMetrics(amountFont());
        const QString amount = ui::oneLineText(row.amount);
        const QSize pill = row.statusLabel.isEmpty() ? QSize() : ui::StatusPill::sizeFor(row.statusLabel, pillFont());
        // The right column takes the wider of the amount and the pill, capped at half the content
        // width: with 300 px of content, an 80 px amount and a 60 px pill it is 80 px; a 200 px
        // amount gets 150 px and is elided.
        const int rightWidth = qMin(c.width() / 2, qMax(ui::textWidth(amountFont(), amount), pill.width()));
        const int rightHeight = amountMetrics.height() + (pill.isEmpty() ? 0 : 4 + pill.height());
        // Centres the amount and pill block vertically within the content rect.
        const int rightTop = c.top() + (c.height() - rightHeight) / 2;
        p.setFont(amountFont());
        p.setPen(theme::kWhite);
        // The +1 puts the rect's right edge on c.right(), because QRect's right() is inclusive.
        const QRect amountRect(c.right() - rightWidth + 1, rightTop, rightWidth, amountMetrics.height());
        p.drawText(amountRect, Qt::AlignRight | Qt::AlignVCenter,
                   amountMetrics.elidedText(amount, Qt::ElideRight, rightWidth));
        // The pill sits 4 px below the amount and is aligned to the right edge.
        if (!pill.isEmpty())
            ui::StatusPill::paint(p, QRect(QPoint(c.right() - pill.width() + 1, amountRect.bottom() + 1 + 4), pill),
                                  row.statusLabel, row.statusColor, pillFont());

        // Left: the rest of the width.
        const QFontMetrics titleMetrics(titleFont());
        const QFontMetrics subMetrics(subtitleFont());
        // The left column gets what remains after a 12 px gap, and never less than zero.
        const int leftWidth = qMax(0, c.width() - rightWidth - 12);
        const int leftHeight = titleMetrics.height() + 4 + subMetrics.height();
        const int leftTop = c.top() + (c.height() - leftHeight) / 2;
        p.setFont(titleFont());
        p.setPen(theme::kWhite);
        const QString title = ui::oneLineText(row.title);
        p.drawText(QRect(c.left(), leftTop, leftWidth, titleMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                   titleMetrics.elidedText(title, Qt::ElideRight, leftWidth));
        p.setFont(subtitleFont());
        p.setPen(theme::white(0.54));
        p.drawText(QRect(c.left(), leftTop + titleMetrics.height() + 4, leftWidth, subMetrics.height()),
                   Qt::AlignLeft | Qt::AlignVCenter,
                   subMetrics.elidedText(ui::oneLineText(row.subtitle), Qt::ElideRight, leftWidth));
        p.restore();
    }

private:
    const ui::RowModel<TransactionRow> *m_model;
};

} // namespace

// Builds one card from a transaction entry, where the index is the entry's position in the reply.
TransactionRow TransactionRow::from(const Json &entry, int index)
{
    TransactionRow row;
    const QString id = textOf(entry, "id");
    const QString invoice = textOf(entry, "invoice_number");
    // Rows are kept by identity across reloads; the position only as a last resort.
    row.key = !id.isEmpty() ? QStringLiteral("id:") + id
              : !invoice.isEmpty() ? QStringLiteral("invoice:") + invoice
                                   : QStringLiteral("row:%1").arg(index);
    const QString description = textOf(entry, "description");
    // Falls back to type_label when the description is empty.
    row.title = description.isEmpty() ? textOf(entry, "type_label") : description;
    const QString date = formatGermanDate(textOf(entry, "created_at"));
    QStringList parts;
    if (!invoice.isEmpty())
        parts << invoice;
    if (!date.isEmpty())
        parts << date;
    // Leaves out a missing part, so an entry without an invoice number shows only the date, with
    // no separator.
    row.subtitle = parts.join(QStringLiteral(" \u00B7 "));
    const QString amount = textOf(entry, "amount");
    // The amount text stays as received with "€" appended ("12,50" becomes "12,50€"), and an empty
    // amount stays empty rather than a lone "€".
    row.amount = amount.isEmpty() ? QString() : amount + QStringLiteral("€");
    row.statusLabel = textOf(entry, "status_label");
    row.statusColor = TransactionsScreen::_statusColor(textOf(entry, "status"));
    return row;
}

// Maps "paid" to green, "pending" to amber, and "expired", "failed" or "canceled" to red; any
// other status, empty included, gets dimmed white.
QColor TransactionsScreen::_statusColor(const QString &status)
{
    if (status == QLatin1String("paid"))
        return theme::kGreen;
    if (status == QLatin1String("pending"))
        return theme::kAmber;
    if (status == QLatin1String("expired") || status == QLatin1String("failed") || status == QLatin1String("canceled"))
        return theme::kRed;
    return theme::white(0.54);
}

// The page neither scrolls nor has margins; the list supplies its own 16 px margins and a column
// width cap.
TransactionsScreen::TransactionsScreen(QWidget *parent)
    : ui::Page(Options{.title = QStringLiteral("Rechnungen"), .maxWidth = 0, .scrolls = false,
                       .margins = QMargins(0, 0, 0, 0)},
               parent)
{
    setObjectName(QStringLiteral("transactionsScreen"));
    // Rows are identified by TransactionRow::key.
    m_model = new ui::RowModel<TransactionRow>([](const TransactionRow &r) { return r.key; }, rowData, this);
    m_list = new ui::ListView;
    m_list->setObjectName(QStringLiteral("transactionsList"));
    m_list->setModel(m_model);
    m_list->setDelegate(new TransactionDelegate(m_model, m_list));
    m_list->setSpacing(10);
    m_list->setContentMargins(QMargins(16, 16, 16, 16));
    m_list->setMaxContentWidth(theme::kListColumn);
    m_list->setEmptyMessage(QStringLiteral("Noch keine Transaktionen"));
    m_list->setEmptyTop(120);
    content()->addWidget(m_list, 1);
    // Each refresh starts a new load, which supersedes any load still running.
    connect(m_list, &ui::ListView::refreshRequested, this, [this] { _load(); });
    _load();
}


QCoro::Task<void> TransactionsScreen::_load()
{
    // The list numbers its loads: only the newest one's reply, while the
    // page lives and has not been left, fills the rows.
    const QPointer<QObject> alive = screens::lifetimeOf(this);
    // Marks the list as loading and takes this load's number.
    int load = m_list->setLoading();
    // The controller may be gone by now or during the wait; without it, result stays empty and the
    // load counts as failed.
    QPointer<Tavrel> t(::tavrel);
    std::optional<Json> result;
    if (t)
        result = co_await t->getTransactions();
    // Also covers a controller that was never there, whose empty result must not show an error
    // over a newer load.
    if (!alive || !m_list->isLatestLoad(load))
        co_return;
    // A failed load clears the old rows before the error shows.
    if (!result) {
        m_model->setRows({});
        m_list->setFailed(QStringLiteral("Rechnungen konnten nicht geladen werden."));
        co_return;
    }
    // A long list becomes rows in slices: the first screenful shows at once
    // (unless rows already show, which stay until all are in), a newer load
    // or leaving ends the filling. Showing the first rows takes the list's
    // newest number, so that a later load still supersedes this one.
    QList<TransactionRow> rows;
    rows.reserve(qsizetype(result->size()));
    ui::Slices slices(this);
    // Only an empty list shows rows early.
    bool early = m_model->rowCount() == 0;
    int index = 0;
    for (const Json &entry : *result) {
        rows << TransactionRow::from(entry, index++);
        // True exactly once, when the row count reaches kFirstRows.
        const bool first = early && rows.size() == ui::Slices::kFirstRows;
        if (first) {
            early = false;
            m_model->setRows(rows);
            // showRows hands out a new load number; the later checks compare against it.
            load = m_list->showRows();
        }
        // Yields after the first screenful or whenever the slices are due, and stops if the slices
        // end, the page is gone or a newer load has started.
        if ((first || slices.due()) && (!co_await slices.next() || !alive || !m_list->isLatestLoad(load)))
            co_return;
    }
    // The full set replaces any early rows once every entry is converted.
    m_model->setRows(rows);
    m_list->showRows();
}
