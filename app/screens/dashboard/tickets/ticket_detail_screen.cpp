#include "screens/dashboard/tickets/ticket_detail_screen.h"

#include "api/reply.h"
#include "main.h"
#include "screens/dashboard/components/ticket_status_presentation.h"
#include "screens/dashboard/tickets/components/growing_text_edit.h"
#include "tavrel.h"
#include "theme/app_theme.h"
#include "theme/icons.h"
#include "ui/flat_app_bar.h"
#include "ui/list_view.h"
#include "ui/navigator.h"
#include "ui/row_model.h"
#include "ui/spinner.h"

#include <QAbstractItemDelegate>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedLayout>
#include <QTextLayout>
#include <QVBoxLayout>

namespace {

constexpr int kPad = 12;
constexpr int kGap = 10;    // below each bubble
constexpr int kNameGap = 4; // between the name line and the text

QFont textFont()
{
    return theme::font(theme::kBodyFamily, 400, 14);
}

QFont nameFont()
{
    return theme::font(theme::kBodyFamily, 700, 11);
}

// The text laid out as plain text in lines of at most width pixels; long
// words break anywhere rather than run out of the bubble.
struct Wrapped {
    QSizeF size;
    QList<QPair<QString, QPointF>> lines;
};

Wrapped wrap(const QString &text, const QFont &font, qreal width)
{
    Wrapped out;
    const QFontMetricsF fm(font);
    qreal y = 0;
    const QStringList paragraphs = text.split(QLatin1Char('\n'));
    for (const QString &paragraph : paragraphs) {
        QTextLayout layout(paragraph, font);
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        bool any = false;
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            out.lines.append({paragraph.mid(line.textStart(), line.textLength()), QPointF(0, y)});
            out.size.setWidth(qMax(out.size.width(), line.naturalTextWidth()));
            y += fm.lineSpacing();
            any = true;
        }
        layout.endLayout();
        if (!any)
            y += fm.lineSpacing();
    }
    out.size.setHeight(y);
    return out;
}

// Where a bubble sits in its row, and its parts.
struct Bubble {
    QRect box;
    QRect name;
    Wrapped text;
    QPoint textOrigin;
};

Bubble bubbleFor(const TicketMessage &message, const QRect &row, const QWidget *widget)
{
    const int windowWidth = widget && widget->window() ? widget->window()->width() : row.width();
    const int maxWidth = qMax(2 * kPad + 40, qMin(row.width(), int(windowWidth * 0.75)));
    const int textWidth = maxWidth - 2 * kPad;
    Bubble b;
    b.text = wrap(message.text, textFont(), textWidth);
    int contentWidth = int(std::ceil(b.text.size.width()));
    int nameHeight = 0;
    if (!message.own) {
        const QFontMetrics fm(nameFont());
        nameHeight = fm.height();
        contentWidth = qMax(contentWidth, qMin(textWidth, fm.horizontalAdvance(message.name)));
    }
    const int width = qMin(maxWidth, contentWidth + 2 * kPad);
    const int height = kPad + (message.own ? 0 : nameHeight + kNameGap) + int(std::ceil(b.text.size.height())) + kPad;
    const int left = message.own ? row.right() + 1 - width : row.left();
    b.box = QRect(left, row.top(), width, height);
    if (!message.own)
        b.name = QRect(left + kPad, row.top() + kPad, width - 2 * kPad, nameHeight);
    b.textOrigin = QPoint(left + kPad, row.top() + kPad + (message.own ? 0 : nameHeight + kNameGap));
    return b;
}

class BubbleDelegate : public QAbstractItemDelegate {
public:
    BubbleDelegate(const ui::RowModel<TicketMessage> *model, QObject *parent)
        : QAbstractItemDelegate(parent), m_model(model)
    {
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const TicketMessage &message = m_model->at(index.row());
        const Bubble b = bubbleFor(message, option.rect, option.widget);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(Qt::NoPen);
        painter->setBrush(message.own ? theme::withOpacity(theme::kAccent, 0.20) : theme::kSurface);
        painter->drawRoundedRect(QRectF(b.box), 18, 18);
        if (!message.own) {
            painter->setFont(nameFont());
            painter->setPen(theme::white(0.54));
            painter->drawText(b.name, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                              QFontMetrics(nameFont()).elidedText(message.name, Qt::ElideRight, b.name.width()));
        }
        const QFont font = textFont();
        const QFontMetricsF fm(font);
        painter->setFont(font);
        painter->setPen(theme::kWhite);
        for (const auto &[line, at] : b.text.lines)
            painter->drawText(QPointF(b.textOrigin) + at + QPointF(0, fm.ascent()), line);
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const Bubble b = bubbleFor(m_model->at(index.row()), option.rect, option.widget);
        return {option.rect.width(), b.box.height() + kGap};
    }

private:
    const ui::RowModel<TicketMessage> *m_model;
};

QVariant messageData(const TicketMessage &message, int role)
{
    switch (role) {
    case Qt::DisplayRole:
        return message.text;
    case Qt::AccessibleTextRole:
        return message.own ? message.text : message.name + QStringLiteral(": ") + message.text;
    case Qt::UserRole:
        return message.name;
    case Qt::UserRole + 1:
        return message.own;
    default:
        return {};
    }
}

QList<TicketMessage> messagesOf(const api::Json &ticket, const QString &userId)
{
    QList<TicketMessage> out;
    const auto it = ticket.find("messages");
    if (it == ticket.end() || !it->is_array())
        return out;
    for (const api::Json &m : *it) {
        TicketMessage message;
        const std::optional<QString> messageId = api::optionalTextOf(m, "id");
        message.key = messageId ? QStringLiteral("id:") + *messageId : QStringLiteral("#") + QString::number(out.size());
        message.text = api::textOf(m, "message");
        const auto user = m.is_object() ? m.find("user") : m.end();
        if (m.is_object() && user != m.end() && user->is_object()) {
            message.name = api::textOf(*user, "name");
            const std::optional<QString> id = api::optionalTextOf(*user, "id");
            message.own = id && !userId.isEmpty() && *id == userId;
        }
        out.append(message);
    }
    return out;
}

QLabel *plainLabel(const QString &text = {})
{
    auto *label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    return label;
}

} // namespace

TicketDetailScreen::TicketDetailScreen(QString id, QWidget *parent)
    : ui::Page(Options{.title = QStringLiteral("Ticket"), .maxWidth = 0, .scrolls = false,
                       .margins = QMargins(0, 0, 0, 0)},
               parent),
      ticketId(std::move(id))
{
    setObjectName(QStringLiteral("ticketDetailScreen"));
    // The server's title is text, never markup.
    if (auto *title = titleBar()->findChild<QLabel *>(QStringLiteral("appBarTitle"))) {
        title->setTextFormat(Qt::PlainText);
        // A long title must not widen the window.
        title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        title->setMinimumWidth(1);
    }
    m_closeAction = new QPushButton(QStringLiteral("Schließen"));
    m_closeAction->setObjectName(QStringLiteral("ticketCloseAction"));
    m_closeAction->setProperty("kind", QStringLiteral("text"));
    m_closeAction->hide();
    titleBar()->layout()->addWidget(m_closeAction);
    connect(m_closeAction, &QPushButton::clicked, this, [this] { _toggleStatus(); });

    auto *stackHost = new QWidget;
    m_pages = new QStackedLayout(stackHost);
    content()->addWidget(stackHost, 1);

    m_loadingPage = new QWidget;
    auto *lp = new QVBoxLayout(m_loadingPage);
    lp->addStretch();
    lp->addWidget(new ui::Spinner(36), 0, Qt::AlignHCenter);
    lp->addStretch();
    m_pages->addWidget(m_loadingPage);

    m_failedPage = new QWidget;
    auto *fp = new QVBoxLayout(m_failedPage);
    fp->addStretch();
    m_failedLabel = plainLabel(QStringLiteral("Ticket konnte nicht geladen werden."));
    m_failedLabel->setObjectName(QStringLiteral("ticketFailed"));
    m_failedLabel->setAlignment(Qt::AlignCenter);
    fp->addWidget(m_failedLabel);
    fp->addSpacing(12);
    m_retry = new QPushButton(QStringLiteral("Erneut versuchen"));
    m_retry->setObjectName(QStringLiteral("ticketRetry"));
    fp->addWidget(m_retry, 0, Qt::AlignHCenter);
    fp->addStretch();
    m_pages->addWidget(m_failedPage);
    connect(m_retry, &QPushButton::clicked, this, [this] { _load(); });

    m_conversation = new QWidget;
    auto *cv = new QVBoxLayout(m_conversation);
    cv->setContentsMargins(0, 0, 0, 0);
    cv->setSpacing(0);
    cv->addWidget(_headerCard());
    cv->addWidget(_messageList(), 1);
    m_composer = _composer();
    m_closedRow = closedRow();
    cv->addWidget(m_composer);
    cv->addWidget(m_closedRow);
    m_pages->addWidget(m_conversation);

    render();
    _load();
}

QWidget *TicketDetailScreen::_headerCard()
{
    auto *wrap = new QWidget;
    auto *outer = new QVBoxLayout(wrap);
    outer->setContentsMargins(16, 8, 16, 8);
    auto *card = new QFrame;
    card->setObjectName(QStringLiteral("ticketHeader"));
    card->setProperty("role", "card");
    auto *row = new QHBoxLayout(card);
    row->setContentsMargins(16, 12, 16, 12);
    m_category = plainLabel();
    m_category->setObjectName(QStringLiteral("ticketCategory"));
    m_category->setFont(theme::font(theme::kBodyFamily, 400, 12));
    m_category->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_category->setStyleSheet(QStringLiteral("color: %1;").arg(theme::css(theme::white(0.54))));
    row->addWidget(m_category, 1);
    m_pill = new TicketStatusPill;
    row->addWidget(m_pill);
    outer->addWidget(card);
    return wrap;
}

QWidget *TicketDetailScreen::_messageList()
{
    auto *area = new QScrollArea;
    area->setObjectName(QStringLiteral("ticketMessages"));
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *inner = new QWidget;
    auto *v = new QVBoxLayout(inner);
    v->setContentsMargins(16, 8, 16, 8);
    m_messages = new ui::RowModel<TicketMessage>(
        [](const TicketMessage &m) { return m.key; }, messageData, this);
    m_messageView = new ui::RowsView;
    m_messageView->setObjectName(QStringLiteral("ticketMessageRows"));
    m_messageView->setUniformRowHeights(false);
    m_messageView->setModel(m_messages);
    m_messageView->setDelegate(new BubbleDelegate(m_messages, m_messageView));
    v->addWidget(m_messageView);
    v->addStretch(1);
    area->setWidget(inner);
    inner->setAutoFillBackground(false);
    area->viewport()->setAutoFillBackground(false);
    return area;
}

QWidget *TicketDetailScreen::_composer()
{
    auto *box = new QWidget;
    box->setObjectName(QStringLiteral("ticketComposer"));
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(16, 8, 16, 16);
    row->setSpacing(8);
    m_reply = new GrowingTextEdit(1, 4);
    m_reply->setObjectName(QStringLiteral("ticketReply"));
    m_reply->setPlaceholderText(QStringLiteral("Antwort schreiben..."));
    row->addWidget(m_reply, 1, Qt::AlignBottom);
    m_send = new ui::BusyButton;
    m_send->setObjectName(QStringLiteral("ticketSend"));
    m_send->setIcon(icons::icon(QStringLiteral("send"), Qt::white, 20));
    m_send->setIconSize(QSize(20, 20));
    m_send->setToolTip(QStringLiteral("Senden"));
    m_send->setAccessibleName(QStringLiteral("Senden"));
    m_send->setFixedSize(48, 48);
    row->addWidget(m_send, 0, Qt::AlignBottom);
    connect(m_send, &QPushButton::clicked, this, [this] { _send(); });
    connect(m_reply, &GrowingTextEdit::submitRequested, this, [this] { _send(); });
    return box;
}

QWidget *TicketDetailScreen::closedRow()
{
    auto *box = new QWidget;
    box->setObjectName(QStringLiteral("ticketClosedNotice"));
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(16, 8, 16, 16);
    auto *text = plainLabel(QStringLiteral("Dieses Ticket ist geschlossen."));
    text->setProperty("muted", true);
    row->addWidget(text, 1);
    m_reopen = new QPushButton(QStringLiteral("Wieder öffnen"));
    m_reopen->setObjectName(QStringLiteral("ticketReopen"));
    m_reopen->setProperty("kind", QStringLiteral("text"));
    row->addWidget(m_reopen);
    connect(m_reopen, &QPushButton::clicked, this, [this] { _toggleStatus(); });
    return box;
}

void TicketDetailScreen::setSendBusy(bool busy)
{
    m_send->setBusy(busy);
    m_send->setIcon(busy ? QIcon() : icons::icon(QStringLiteral("send"), Qt::white, 20));
}

void TicketDetailScreen::render()
{
    const QString status = _ticket ? ticketStatusOf(*_ticket) : QString();
    const bool closed = _ticket && status == QLatin1String("closed");
    QString title = _ticket ? api::textOf(*_ticket, "title") : QString();
    setTitle(title.isEmpty() ? QStringLiteral("Ticket") : title);
    titleBar()->setToolTip(title);
    // Also during a reload: the held ticket stays until the reply.
    m_closeAction->setVisible(_ticket && !closed);

    if (_loading) {
        m_pages->setCurrentWidget(m_loadingPage);
        return;
    }
    if (_error || !_ticket) {
        m_pages->setCurrentWidget(m_failedPage);
        return;
    }
    m_category->setText(api::textOf(*_ticket, "category"));
    m_pill->setStatus(status);
    m_messages->setRows(messagesOf(*_ticket, ::tavrel ? ::tavrel->userId.value() : QString()));
    m_composer->setVisible(!closed);
    m_closedRow->setVisible(closed);
    m_pages->setCurrentWidget(m_conversation);
}

QCoro::Task<void> TicketDetailScreen::_load()
{
    QPointer<TicketDetailScreen> self(this);
    const quint64 generation = ++m_generation;
    _loading = true;
    _error = false;
    render();
    const QString id = ticketId;
    QPointer<Tavrel> t(::tavrel);
    std::optional<api::Json> ticket;
    if (t)
        ticket = co_await t->getTicketDetail(id);
    if (!self || !self->isOpen() || generation != m_generation)
        co_return;
    _ticket = std::move(ticket);
    _error = !_ticket.has_value();
    _loading = false;
    render();
}

QCoro::Task<void> TicketDetailScreen::_send()
{
    const QString text = m_reply->toPlainText().trimmed();
    if (text.isEmpty() || _sending)
        co_return;
    QPointer<TicketDetailScreen> self(this);
    _sending = true;
    auto sending = busy([this](bool on) { setSendBusy(on); });
    const QString id = ticketId;
    QPointer<Tavrel> t(::tavrel);
    bool ok = false;
    if (t)
        ok = co_await t->replyTicket(id, text);
    if (!self)
        co_return;
    _sending = false;
    sending.release();
    if (!self->isOpen())
        co_return;
    if (!ok) {
        showError(t ? t->lastError : std::nullopt, QStringLiteral("Antwort konnte nicht gesendet werden."));
        co_return;
    }
    m_reply->clear();
    _changed = true;
    co_await _load();
}

QCoro::Task<void> TicketDetailScreen::_toggleStatus()
{
    // No busy flag: a second tap sends a second request.
    QPointer<TicketDetailScreen> self(this);
    const bool closed = _ticket && ticketStatusOf(*_ticket) == QLatin1String("closed");
    const QString id = ticketId;
    QPointer<Tavrel> t(::tavrel);
    bool ok = false;
    if (t && closed)
        ok = co_await t->reopenTicket(id);
    else if (t)
        ok = co_await t->closeTicket(id);
    if (!self || !self->isOpen())
        co_return;
    if (!ok) {
        showError(t ? t->lastError : std::nullopt, QStringLiteral("Aktion fehlgeschlagen."));
        co_return;
    }
    _changed = true;
    co_await _load();
}

void TicketDetailScreen::goBack()
{
    // Leaving would drop the reply's answer: the user could not tell
    // whether it went out and might send it twice.
    if (_sending)
        return;
    if (ui::Navigator::instance().current() == this)
        ui::Navigator::instance().back(QVariant(_changed));
}
