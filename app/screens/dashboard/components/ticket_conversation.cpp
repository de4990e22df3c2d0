/*
 * Shows one ticket as a chat. A header card carries a status pill, above a scrolling list of
 * message bubbles and either a composer or a closed notice, all inside a stacked layout that
 * switches between loading, failure and conversation pages. ConversationBubbles is the list's
 * delegate: it lays out each message once per width into cached QTextLayouts keyed by message key
 * and paints them on the left or right, dropping cache entries whose rows leave the model. _load
 * renders after every state change and ignores replies from superseded loads through a generation
 * counter. Sending a reply or toggling the status reloads afterwards and marks the screen changed,
 * which goBack hands to the navigator.
 */
#include "screens/dashboard/components/ticket_conversation.h"
#include "screens/screen_cycle.h"

#include "api/reply.h"
#include "main.h"
#include "screens/dashboard/components/ticket_status_presentation.h"
#include "tavrel.h"
#include "theme/app_theme.h"
#include "theme/icons.h"
#include "ui/flat_app_bar.h"
#include "ui/list_view.h"
#include "ui/navigator.h"
#include "ui/plain_text.h"
#include "ui/row_model.h"
#include "ui/spinner.h"
#include "ui/text_width.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedLayout>
#include <QTextLayout>
#include <QVBoxLayout>

#include <cmath>

namespace {

// Inner padding of every bubble on all sides; the text width is always the bubble width minus
// 2*kPad.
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

// Bubbles are capped by the window's width, not only the row's; with no widget or window, the row
// width is used instead.
int windowWidthOf(const QWidget *widget, int fallback)
{
    return widget && widget->window() ? widget->window()->width() : fallback;
}

// Roles for the RowModel: DisplayRole is the text, AccessibleTextRole is the name line and text
// joined, UserRole is the name line (empty when unnamed), and UserRole+1 is whether the bubble
// sits on the right.
QVariant messageData(const ConversationMessage &message, int role)
{
    switch (role) {
    case Qt::DisplayRole:
        return message.text;
    case Qt::AccessibleTextRole:
        return message.named ? conversationNameLine(message) + QStringLiteral(": ") + message.text : message.text;
    case Qt::UserRole:
        return message.named ? conversationNameLine(message) : QString();
    case Qt::UserRole + 1:
        return message.right;
    default:
        return {};
    }
}

// Plain text format, so no text passed in is read as markup.
QLabel *plainLabel(const QString &text = {})
{
    auto *label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    return label;
}

} // namespace

QColor conversationFill(const ConversationMessage &message)
{
    // Internal notes are amber on either side; otherwise right-side messages get the accent tint
    // and left-side ones the surface colour.
    if (message.internal)
        return theme::withOpacity(theme::kAmber, 0.15);
    return message.right ? theme::withOpacity(theme::kAccent, 0.20) : theme::kSurface;
}

QString conversationNameLine(const ConversationMessage &message)
{
    return message.internal ? message.name + QStringLiteral(" · interne Notiz") : message.name;
}

// ---- bubbles ----------------------------------------------------------------

ConversationBubbles::ConversationBubbles(const ui::RowModel<ConversationMessage> *model, QObject *parent)
    : QAbstractItemDelegate(parent), m_model(model)
{
    // Layouts of removed rows would never be looked up again; pruning on removal and reset limits
    // the cache to keys still in the model.
    connect(model, &QAbstractItemModel::rowsRemoved, this, [this] { forgetGone(); });
    connect(model, &QAbstractItemModel::modelReset, this, [this] { forgetGone(); });
}

void ConversationBubbles::forgetGone()
{
    for (auto it = m_layouts.begin(); it != m_layouts.end();) {
        // rowOf below 0 means the key is no longer in the model.
        if (m_model->rowOf(it.key()) < 0)
            it = m_layouts.erase(it);
        else
            ++it;
    }
}

int ConversationBubbles::maxBubbleWidth(int rowWidth, int windowWidth)
{
    // The bubble width is the lesser of the row and three quarters of the window, with a floor of
    // 64. Row 600 and window 400 give min(600, 300) = 300. A window of 60 gives 45, which is
    // raised to 64, so the text width never drops below 40.
    return qMax(2 * kPad + 40, qMin(rowWidth, int(windowWidth * 0.75)));
}

const ConversationBubbles::Layout &ConversationBubbles::layoutOf(const ConversationMessage &message,
                                                                 int maxWidth) const
{
    const QString nameLine = message.named ? ui::oneLineText(conversationNameLine(message)) : QString();
    // The cache is keyed by message key alone; an entry is reused only if width, named flag, name
    // line and text all still match, and otherwise it is rebuilt.
    auto it = m_layouts.find(message.key);
    // The kept text is usually the model's own (shared), so most checks end
    // at the pointer.
    if (it != m_layouts.end() && it->maxWidth == maxWidth && it->named == message.named && it->nameLine == nameLine
        && ((it->text.constData() == message.text.constData() && it->text.size() == message.text.size())
            || it->text == message.text))
        return *it;

    ++m_layoutsMade;
    Layout l;
    l.maxWidth = maxWidth;
    l.text = message.text;
    l.nameLine = nameLine;
    l.named = message.named;
    const int textWidth = maxWidth - 2 * kPad;

    // Plain text in lines of at most textWidth; long words break anywhere
    // rather than run out of the bubble.
    const QFont font = textFont();
    const QFontMetricsF fm(font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    qreal y = 0;
    qreal natural = 0;
    // Each newline-separated paragraph becomes its own QTextLayout, stacked by y. An empty
    // paragraph still takes one line of height and counts as one line.
    for (const QString &paragraph : message.text.split(QLatin1Char('\n'))) {
        auto layout = std::make_shared<QTextLayout>(ui::shownText(paragraph), font);
        layout->setTextOption(option);
        layout->setCacheEnabled(true);
        layout->beginLayout();
        qreal local = 0;
        int lines = 0;
        for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine()) {
            // Every line is offered the full textWidth; the bubble's real width comes later from
            // the widest natural line.
            line.setLineWidth(textWidth);
            line.setPosition(QPointF(0, local));
            natural = qMax(natural, line.naturalTextWidth());
            // Lines advance by the font's line spacing, so every line is equally tall and the
            // height is lines times spacing.
            local += fm.lineSpacing();
            ++lines;
        }
        layout->endLayout();
        // Paragraph positions are relative to the text origin; paint adds the bubble's top-left
        // corner.
        layout->setPosition(QPointF(0, y));
        y += lines > 0 ? local : fm.lineSpacing();
        l.lineCount += qMax(1, lines);
        l.paragraphs.push_back(std::move(layout));
    }

    // The bubble shrinks to its widest line: a single 50 px word under a 300 max width gives
    // content 50 and a box 74 wide.
    int contentWidth = int(std::ceil(natural));
    int nameHeight = 0;
    if (message.named) {
        // Sized from the full advance, so the name is cut only when even the
        // widest bubble cannot hold it.
        const QFontMetricsF nm(nameFont());
        const int nameWidth = ui::textWidth(nameFont(), nameLine);
        l.shownName = nameWidth <= textWidth ? nameLine : nm.elidedText(nameLine, Qt::ElideRight, textWidth);
        // A name wider than the text widens the bubble, but never beyond textWidth.
        contentWidth = qMax(contentWidth, qMin(textWidth, nameWidth));
        nameHeight = QFontMetrics(nameFont()).height();
        l.nameOrigin = QPoint(kPad, kPad + QFontMetrics(nameFont()).ascent());
    }
    contentWidth = qMin(contentWidth, textWidth);
    const int width = contentWidth + 2 * kPad;
    const int textTop = kPad + (message.named ? nameHeight + kNameGap : 0);
    // Height is the top pad, the name height plus kNameGap if named, the text height rounded up,
    // and the bottom pad.
    l.box = QRect(0, 0, width, textTop + int(std::ceil(y)) + kPad);
    l.textOrigin = QPoint(kPad, textTop);
    // insert replaces any stale entry for the key; the returned reference points into the hash and
    // holds only until the cache changes.
    return *m_layouts.insert(message.key, std::move(l));
}

QRect ConversationBubbles::bubbleRect(const ConversationMessage &message, const QRect &row, const QWidget *view) const
{
    // Uses the same width rule as paint and sizeHint, so this rect matches the painted bubble and
    // reuses its cached layout.
    const Layout &l = layoutOf(message, maxBubbleWidth(row.width(), windowWidthOf(view, row.width())));
    // Right-side bubbles end at the row's right edge: for a row from 0 to 599 and a box 200 wide,
    // the box starts at 400.
    const int left = message.right ? row.right() + 1 - l.box.width() : row.left();
    return l.box.translated(left, row.top());
}

void ConversationBubbles::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // The message is read straight from the RowModel by row, not through the index's data.
    const ConversationMessage &message = m_model->at(index.row());
    const QRect row = option.rect;
    const Layout &l = layoutOf(message, maxBubbleWidth(row.width(), windowWidthOf(option.widget, row.width())));
    const QRect box = l.box.translated(message.right ? row.right() + 1 - l.box.width() : row.left(), row.top());
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(conversationFill(message));
    painter->drawRoundedRect(QRectF(box), 18, 18);
    if (l.named) {
        painter->setFont(nameFont());
        painter->setPen(message.internal ? theme::kAmber : theme::white(0.54));
        painter->drawText(box.topLeft() + l.nameOrigin, l.shownName);
    }
    // Only the lines in view: a long message costs no more than a short one.
    QRectF clip = row;
    if (option.widget) {
        // Narrows the clip to the on-screen part of the view; an empty visible region keeps the
        // whole row.
        const QRect visible = option.widget->visibleRegion().boundingRect();
        if (!visible.isEmpty())
            clip &= visible;
    }
    painter->setPen(theme::kWhite);
    const QPointF origin = box.topLeft() + l.textOrigin;
    for (const auto &paragraph : l.paragraphs) {
        const QRectF area = paragraph->boundingRect().translated(origin + paragraph->position());
        // Paragraphs lying wholly above or below the clip are skipped.
        if (area.bottom() < clip.top() || area.top() > clip.bottom())
            continue;
        paragraph->draw(painter, origin, {}, clip);
    }
    painter->restore();
}

QSize ConversationBubbles::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const Layout &l = layoutOf(m_model->at(index.row()),
                               maxBubbleWidth(option.rect.width(), windowWidthOf(option.widget, option.rect.width())));
    // Row height is the bubble plus kGap below it; the width stays the row's own.
    return {option.rect.width(), l.box.height() + kGap};
}

// ---- the screen -------------------------------------------------------------

TicketConversationScreen::TicketConversationScreen(QString id, const Setup &setup, QWidget *parent)
    : ui::Page(Options{.title = QStringLiteral("Ticket"), .maxWidth = 0, .scrolls = false,
                       .margins = QMargins(0, 0, 0, 0)},
               parent),
      ticketId(std::move(id)), m_setup(setup)
{
    // The server's title is text, never markup.
    if (auto *title = titleBar()->findChild<QLabel *>(QStringLiteral("appBarTitle"))) {
        title->setTextFormat(Qt::PlainText);
    }
    // One button serves both modes; render sets its text and visibility, and it stays hidden until
    // a ticket is held.
    m_statusAction = new QPushButton(QStringLiteral("Schließen"));
    m_statusAction->setObjectName(m_setup.name + QStringLiteral("StatusAction"));
    m_statusAction->setProperty("kind", QStringLiteral("text"));
    m_statusAction->hide();
    titleBar()->layout()->addWidget(m_statusAction);
    connect(m_statusAction, &QPushButton::clicked, this, [this] { _toggleStatus(); });

    auto *stackHost = new QWidget;
    // Three pages: loading, failed and conversation. render alone picks the current one.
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
    m_failedLabel->setObjectName(m_setup.name + QStringLiteral("Failed"));
    m_failedLabel->setAlignment(Qt::AlignCenter);
    fp->addWidget(m_failedLabel);
    fp->addSpacing(12);
    m_retry = new QPushButton(QStringLiteral("Erneut versuchen"));
    m_retry->setObjectName(m_setup.name + QStringLiteral("Retry"));
    fp->addWidget(m_retry, 0, Qt::AlignHCenter);
    fp->addStretch();
    m_pages->addWidget(m_failedPage);
    // Retry runs the same load as start.
    connect(m_retry, &QPushButton::clicked, this, [this] { _load(); });

    m_conversation = new QWidget;
    auto *cv = new QVBoxLayout(m_conversation);
    cv->setContentsMargins(0, 0, 0, 0);
    cv->setSpacing(0);
    cv->addWidget(headerCard());
    cv->addWidget(messageList(), 1);
    m_composer = composerRow();
    cv->addWidget(m_composer);
    // The closed notice and its reopen button exist only in CloseOrNotice mode; without them the
    // composer is never hidden.
    if (m_setup.statusAction == StatusAction::CloseOrNotice) {
        m_closedRow = closedRow();
        cv->addWidget(m_closedRow);
    }
    m_pages->addWidget(m_conversation);
    // Renders once before any load, so the title, button and pages have a state from the start.
    render();
}

void TicketConversationScreen::start()
{
    // The first fetch begins here, not in the constructor.
    _load();
}

QWidget *TicketConversationScreen::headerCard()
{
    auto *wrap = new QWidget;
    auto *outer = new QVBoxLayout(wrap);
    outer->setContentsMargins(16, 8, 16, 8);
    auto *card = new QFrame;
    card->setObjectName(m_setup.name + QStringLiteral("Header"));
    card->setProperty("role", "card");
    auto *row = new QHBoxLayout(card);
    row->setContentsMargins(16, 12, 16, 12);
    // Left empty here; showHeader fills it from the ticket on each render.
    m_headerColumn = new QVBoxLayout;
    m_headerColumn->setSpacing(2);
    row->addLayout(m_headerColumn, 1);
    m_pill = new TicketStatusPill;
    row->addWidget(m_pill);
    outer->addWidget(card);
    return wrap;
}

QWidget *TicketConversationScreen::messageList()
{
    auto *area = new QScrollArea;
    area->setObjectName(m_setup.name + QStringLiteral("Messages"));
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *inner = new QWidget;
    auto *v = new QVBoxLayout(inner);
    v->setContentsMargins(16, 8, 16, 8);
    m_messages = new ui::RowModel<ConversationMessage>([](const ConversationMessage &m) { return m.key; },
                                                       messageData, this);
    m_messageView = new ui::RowsView;
    m_messageView->setObjectName(m_setup.name + QStringLiteral("MessageRows"));
    // Bubbles differ in height, so the view asks the delegate for each row's size.
    m_messageView->setUniformRowHeights(false);
    m_messageView->setModel(m_messages);
    // The delegate reads m_messages directly, so it must be given the same model the view shows.
    m_bubbles = new ConversationBubbles(m_messages, m_messageView);
    m_messageView->setDelegate(m_bubbles);
    v->addWidget(m_messageView);
    // The stretch keeps a short conversation at the top of the scroll area.
    v->addStretch(1);
    area->setWidget(inner);
    inner->setAutoFillBackground(false);
    area->viewport()->setAutoFillBackground(false);
    return area;
}

QWidget *TicketConversationScreen::composerRow()
{
    auto *box = new QWidget;
    box->setObjectName(m_setup.name + QStringLiteral("Composer"));
    auto *v = new QVBoxLayout(box);
    v->setContentsMargins(16, 8, 16, 16);
    v->setSpacing(6);
    if (m_setup.internalNotes) {
        m_internalBox = new QCheckBox(QStringLiteral("Interne Notiz (Kunde sieht das nicht)"));
        m_internalBox->setObjectName(m_setup.name + QStringLiteral("Internal"));
        m_internalBox->setFont(theme::font(theme::kBodyFamily, 400, 12));
        // The checkbox only mirrors its state into _internal, which _send reads when a send
        // starts.
        connect(m_internalBox, &QCheckBox::toggled, this, [this](bool on) { _internal = on; });
        v->addWidget(m_internalBox);
    }
    auto *row = new QHBoxLayout;
    row->setSpacing(8);
    m_reply = new GrowingTextEdit(1, 4, m_setup.enter);
    m_reply->setObjectName(m_setup.name + QStringLiteral("Reply"));
    m_reply->setPlaceholderText(m_setup.placeholder);
    row->addWidget(m_reply, 1, Qt::AlignBottom);
    m_send = new ui::BusyButton;
    m_send->setObjectName(m_setup.name + QStringLiteral("Send"));
    m_send->setIcon(icons::icon(QStringLiteral("send"), Qt::white, 20));
    m_send->setIconSize(QSize(20, 20));
    m_send->setToolTip(QStringLiteral("Senden"));
    m_send->setAccessibleName(QStringLiteral("Senden"));
    m_send->setFixedSize(48, 48);
    row->addWidget(m_send, 0, Qt::AlignBottom);
    v->addLayout(row);
    connect(m_send, &QPushButton::clicked, this, [this] { _send(); });
    connect(m_reply, &GrowingTextEdit::submitRequested, this, [this] {
        // Enter in the editor is ignored while a send runs; the button path relies on the check
        // inside _send.
        if (!_sending)
            _send();
    });
    return box;
}

QWidget *TicketConversationScreen::closedRow()
{
    auto *box = new QWidget;
    box->setObjectName(m_setup.name + QStringLiteral("ClosedNotice"));
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(16, 8, 16, 16);
    auto *text = plainLabel(QStringLiteral("Dieses Ticket ist geschlossen."));
    text->setProperty("muted", true);
    row->addWidget(text, 1);
    m_reopen = new QPushButton(QStringLiteral("Wieder öffnen"));
    m_reopen->setObjectName(m_setup.name + QStringLiteral("Reopen"));
    m_reopen->setProperty("kind", QStringLiteral("text"));
    row->addWidget(m_reopen);
    connect(m_reopen, &QPushButton::clicked, this, [this] { _toggleStatus(); });
    return box;
}

void TicketConversationScreen::setSendBusy(bool on)
{
    m_send->setBusy(on);
    // The send icon is removed while busy and built again when the send ends.
    m_send->setIcon(on ? QIcon() : icons::icon(QStringLiteral("send"), Qt::white, 20));
}

void TicketConversationScreen::render()
{
    // Everything below comes from _ticket; with no ticket, status and title are empty and the
    // title falls back to "Ticket".
    const QString status = _ticket ? ticketStatusOf(*_ticket) : QString();
    const bool closed = _ticket && status == QLatin1String("closed");
    const QString title = _ticket ? api::textOf(*_ticket, "title") : QString();
    setTitle(title.isEmpty() ? QStringLiteral("Ticket") : title);
    titleBar()->setToolTip(ui::shownText(title));
    // Also during a reload: the held ticket stays until the reply.
    if (m_setup.statusAction == StatusAction::Toggle) {
        m_statusAction->setVisible(_ticket.has_value());
        m_statusAction->setText(closed ? QStringLiteral("Öffnen") : QStringLiteral("Schließen"));
    } else {
        // In CloseOrNotice mode this button only closes; reopening goes through the closed notice
        // row.
        m_statusAction->setVisible(_ticket && !closed);
    }

    // Loading wins over failure, and failure over the conversation, so a reload shows the spinner
    // even after an earlier failure.
    if (_loading) {
        m_pages->setCurrentWidget(m_loadingPage);
        return;
    }
    if (_error || !_ticket) {
        m_pages->setCurrentWidget(m_failedPage);
        return;
    }
    showHeader(*_ticket);
    m_pill->setStatus(status);
    // Replacing the rows lets forgetGone drop cached layouts of messages no longer present.
    m_messages->setRows(messagesOf(*_ticket));
    if (m_closedRow) {
        m_composer->setVisible(!closed);
        m_closedRow->setVisible(closed);
    }
    m_pages->setCurrentWidget(m_conversation);
}

QCoro::Task<void> TicketConversationScreen::_load()
{
    QPointer<TicketConversationScreen> self(this);
    // Each load takes a new generation, and a reply is applied only if no later load started
    // meanwhile. A retry tapped twice therefore keeps only the second reply.
    const quint64 generation = ++m_generation;
    _loading = true;
    _error = false;
    render();
    // The id is copied before the await, because members may be touched only after self has been
    // checked again.
    const QString id = ticketId;
    QPointer<Tavrel> t(::tavrel);
    std::optional<api::Json> ticket;
    // Without a controller the ticket stays empty, and the load ends in the failure page.
    if (t)
        ticket = co_await fetchTicket(t, id);
    // The reply is dropped if the screen is gone, closed or superseded; the flags stay as the
    // newer load set them.
    if (!self || !self->isOpen() || generation != m_generation)
        co_return;
    // A ticket is a map; anything else is no ticket.
    if (ticket && !ticket->is_object())
        ticket.reset();
    _ticket = std::move(ticket);
    // A failed fetch and a non-object reply both count as an error.
    _error = !_ticket.has_value();
    _loading = false;
    render();
}

bool TicketConversationScreen::hasUnsavedInput() const
{
    // Only text other than whitespace counts as unsaved.
    return !m_reply->toPlainText().trimmed().isEmpty();
}

QCoro::Task<void> TicketConversationScreen::_send()
{
    const QString text = m_reply->toPlainText().trimmed();
    // Empty or whitespace-only replies are never sent, and a send started while another runs is
    // dropped.
    if (text.isEmpty() || _sending)
        co_return;
    _sending = true;
    const QString id = ticketId;
    // The flag and callback are copied now, so toggling the checkbox during the send does not
    // alter this reply.
    const bool internal = _internal;
    const std::function<void()> changedLater = m_changedLater;
    auto sending = screens::write(
        this, busy([this](bool on) { setSendBusy(on); }),
        [this, id, text, internal](Tavrel &t) { return sendReply(&t, id, text, internal); },
        QStringLiteral("Antwort konnte nicht gesendet werden."));
    const auto sent = co_await sending;
    // open is false when the screen closed during the send; the screen is then left untouched, and
    // only the copied callback runs.
    if (!sent.open) {
        // Left meanwhile: the list below still has to show the reply.
        if (sent.result && changedLater)
            changedLater();
        co_return;
    }
    // A failed send keeps the draft, because clear runs only on success.
    _sending = false;
    if (!sent.ok())
        co_return;
    m_reply->clear();
    _changed = true;
    // Reloads so the new reply shows; _changed is what goBack hands back to the navigator.
    co_await _load();
}

QCoro::Task<void> TicketConversationScreen::_toggleStatus()
{
    // No busy flag: a second tap sends a second request.
    const bool closed = _ticket && ticketStatusOf(*_ticket) == QLatin1String("closed");
    const QString id = ticketId;
    const std::function<void()> changedLater = m_changedLater;
    auto toggling = screens::write(
        this, screens::noBusy(), [this, id, closed](Tavrel &t) { return setClosed(&t, id, !closed); },
        QStringLiteral("Aktion fehlgeschlagen."));
    const auto toggled = co_await toggling;
    if (!toggled.open) {
        // Left meanwhile: the list below still has to show the new status.
        if (toggled.result && changedLater)
            changedLater();
        co_return;
    }
    // On failure neither the ticket nor _changed changes.
    if (!toggled.ok())
        co_return;
    _changed = true;
    co_await _load();
}

void TicketConversationScreen::goBack()
{
    // Only the current screen navigates back, so a late call never pops another screen; the result
    // tells whether anything changed here.
    if (ui::Navigator::instance().current() == this)
        ui::Navigator::instance().back(QVariant(_changed));
}
