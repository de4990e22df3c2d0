#include "screens/dashboard/staff/admin_ticket_detail_screen.h"

#include "api/reply.h"
#include "main.h"
#include "screens/dashboard/components/ticket_status_presentation.h"
#include "screens/dashboard/staff/components/reply_edit.h"
#include "tavrel.h"
#include "theme/app_theme.h"
#include "theme/icons.h"
#include "ui/flat_app_bar.h"
#include "ui/list_view.h"
#include "ui/navigator.h"
#include "ui/row_model.h"
#include "ui/spinner.h"

#include <QAbstractItemDelegate>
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

constexpr int kPad = 12;
constexpr int kGap = 10;
constexpr int kNameGap = 4;

QFont textFont() { return theme::font(theme::kBodyFamily, 400, 14); }
QFont nameFont() { return theme::font(theme::kBodyFamily, 700, 11); }

struct Wrapped {
    QSizeF size;
    QList<QPair<QString, QPointF>> lines;
};

// Plain text in lines of at most width pixels; long words break anywhere.
Wrapped wrap(const QString &text, const QFont &font, qreal width)
{
    Wrapped out;
    const QFontMetricsF fm(font);
    qreal y = 0;
    for (const QString &paragraph : text.split(QLatin1Char('\n'))) {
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

struct Bubble {
    QRect box;
    QRect name;
    Wrapped text;
    QPoint textOrigin;
};

Bubble bubbleFor(const AdminTicketMessage &message, const QRect &row, const QWidget *widget)
{
    const int windowWidth = widget && widget->window() ? widget->window()->width() : row.width();
    const int maxWidth = qMax(2 * kPad + 40, qMin(row.width(), int(windowWidth * 0.75)));
    const int textWidth = maxWidth - 2 * kPad;
    Bubble b;
    b.text = wrap(message.text, textFont(), textWidth);
    const QFontMetrics fm(nameFont());
    const int nameHeight = fm.height();
    const int contentWidth = qMax(int(std::ceil(b.text.size.width())),
                                  qMin(textWidth, fm.horizontalAdvance(adminMessageNameLine(message))));
    const int width = qMin(maxWidth, contentWidth + 2 * kPad);
    const int height = kPad + nameHeight + kNameGap + int(std::ceil(b.text.size.height())) + kPad;
    const int left = message.left ? row.left() : row.right() + 1 - width;
    b.box = QRect(left, row.top(), width, height);
    b.name = QRect(left + kPad, row.top() + kPad, width - 2 * kPad, nameHeight);
    b.textOrigin = QPoint(left + kPad, row.top() + kPad + nameHeight + kNameGap);
    return b;
}

class BubbleDelegate : public QAbstractItemDelegate {
public:
    BubbleDelegate(const ui::RowModel<AdminTicketMessage> *model, QObject *parent)
        : QAbstractItemDelegate(parent), m_model(model)
    {
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const AdminTicketMessage &message = m_model->at(index.row());
        const Bubble b = bubbleFor(message, option.rect, option.widget);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(Qt::NoPen);
        painter->setBrush(adminMessageFill(message));
        painter->drawRoundedRect(QRectF(b.box), 18, 18);
        painter->setFont(nameFont());
        painter->setPen(message.kind == AdminTicketMessage::Kind::Internal ? theme::kAmber : theme::white(0.54));
        painter->drawText(b.name, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                          QFontMetrics(nameFont()).elidedText(adminMessageNameLine(message), Qt::ElideRight,
                                                              b.name.width()));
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
    const ui::RowModel<AdminTicketMessage> *m_model;
};

QVariant messageData(const AdminTicketMessage &message, int role)
{
    switch (role) {
    case Qt::DisplayRole:
        return message.text;
    case Qt::AccessibleTextRole:
        return adminMessageNameLine(message) + QStringLiteral(": ") + message.text;
    case Qt::UserRole:
        return adminMessageNameLine(message);
    default:
        return {};
    }
}

const api::Json *member(const api::Json &object, const char *key)
{
    if (!object.is_object())
        return nullptr;
    const auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

// Ids are compared as sent: the number 7 and the text "7" differ.
bool sameId(const api::Json *a, const api::Json *b)
{
    if (!a || !b)
        return !a && !b;
    return *a == *b;
}

QList<AdminTicketMessage> messagesOf(const api::Json &ticket)
{
    QList<AdminTicketMessage> out;
    const api::Json *customer = member(ticket, "customer");
    const api::Json *customerId = customer ? member(*customer, "id") : nullptr;
    const api::Json *list = member(ticket, "messages");
    if (!list || !list->is_array())
        return out;
    for (const api::Json &m : *list) {
        AdminTicketMessage message;
        const std::optional<QString> messageId = m.is_object() ? api::optionalTextOf(m, "id") : std::nullopt;
        message.key = messageId ? QStringLiteral("id:") + *messageId : QStringLiteral("#") + QString::number(out.size());
        message.text = m.is_object() ? api::textOf(m, "message") : QString();
        const api::Json *user = member(m, "user");
        const api::Json *userId = user ? member(*user, "id") : nullptr;
        if (user && user->is_object())
            message.name = api::textOf(*user, "name");
        const api::Json *internal = member(m, "is_internal");
        message.left = sameId(userId, customerId);
        if (internal && internal->is_boolean() && internal->get<bool>())
            message.kind = AdminTicketMessage::Kind::Internal;
        else
            message.kind = message.left ? AdminTicketMessage::Kind::Customer : AdminTicketMessage::Kind::Staff;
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

QColor adminMessageFill(const AdminTicketMessage &message)
{
    switch (message.kind) {
    case AdminTicketMessage::Kind::Internal:
        return theme::withOpacity(theme::kAmber, 0.15);
    case AdminTicketMessage::Kind::Customer:
        return theme::kSurface;
    case AdminTicketMessage::Kind::Staff:
        break;
    }
    return theme::withOpacity(theme::kAccent, 0.20);
}

QString adminMessageNameLine(const AdminTicketMessage &message)
{
    return message.kind == AdminTicketMessage::Kind::Internal ? message.name + QStringLiteral(" · interne Notiz")
                                                              : message.name;
}

AdminTicketDetailScreen::AdminTicketDetailScreen(QString id, QWidget *parent)
    : ui::Page(Options{.title = QStringLiteral("Ticket"), .maxWidth = 0, .scrolls = false,
                       .margins = QMargins(0, 0, 0, 0)},
               parent),
      ticketId(std::move(id))
{
    setObjectName(QStringLiteral("adminTicketDetailScreen"));
    if (auto *title = titleBar()->findChild<QLabel *>(QStringLiteral("appBarTitle"))) {
        title->setTextFormat(Qt::PlainText);
        // A long title must not widen the window.
        title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        title->setMinimumWidth(1);
    }
    m_statusAction = new QPushButton(QStringLiteral("Schließen"));
    m_statusAction->setObjectName(QStringLiteral("adminTicketStatusAction"));
    m_statusAction->setProperty("kind", QStringLiteral("text"));
    m_statusAction->hide();
    titleBar()->layout()->addWidget(m_statusAction);
    connect(m_statusAction, &QPushButton::clicked, this, [this] { _toggleStatus(); });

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
    m_failedLabel->setObjectName(QStringLiteral("adminTicketFailed"));
    m_failedLabel->setAlignment(Qt::AlignCenter);
    fp->addWidget(m_failedLabel);
    fp->addSpacing(12);
    m_retry = new QPushButton(QStringLiteral("Erneut versuchen"));
    m_retry->setObjectName(QStringLiteral("adminTicketRetry"));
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
    cv->addWidget(m_composer);
    m_pages->addWidget(m_conversation);

    render();
    _load();
}

QWidget *AdminTicketDetailScreen::_headerCard()
{
    auto *wrap = new QWidget;
    auto *outer = new QVBoxLayout(wrap);
    outer->setContentsMargins(16, 8, 16, 8);
    auto *card = new QFrame;
    card->setObjectName(QStringLiteral("adminTicketHeader"));
    card->setProperty("role", "card");
    auto *row = new QHBoxLayout(card);
    row->setContentsMargins(16, 12, 16, 12);
    auto *column = new QVBoxLayout;
    column->setSpacing(2);
    m_customerName = plainLabel();
    m_customerName->setObjectName(QStringLiteral("adminTicketCustomer"));
    m_customerName->setFont(theme::font(theme::kBodyFamily, 700, 14));
    m_customerName->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_customerEmail = plainLabel();
    m_customerEmail->setObjectName(QStringLiteral("adminTicketCustomerEmail"));
    m_customerEmail->setFont(theme::font(theme::kBodyFamily, 400, 12));
    m_customerEmail->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_customerEmail->setStyleSheet(QStringLiteral("color: %1;").arg(theme::css(theme::white(0.54))));
    column->addWidget(m_customerName);
    column->addWidget(m_customerEmail);
    row->addLayout(column, 1);
    m_pill = new TicketStatusPill;
    row->addWidget(m_pill);
    outer->addWidget(card);
    return wrap;
}

QWidget *AdminTicketDetailScreen::_messageList()
{
    auto *area = new QScrollArea;
    area->setObjectName(QStringLiteral("adminTicketMessages"));
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *inner = new QWidget;
    auto *v = new QVBoxLayout(inner);
    v->setContentsMargins(16, 8, 16, 8);
    m_messages = new ui::RowModel<AdminTicketMessage>([](const AdminTicketMessage &m) { return m.key; },
                                                      messageData, this);
    m_messageView = new ui::RowsView;
    m_messageView->setObjectName(QStringLiteral("adminTicketMessageRows"));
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

QWidget *AdminTicketDetailScreen::_composer()
{
    auto *box = new QWidget;
    box->setObjectName(QStringLiteral("adminTicketComposer"));
    auto *v = new QVBoxLayout(box);
    v->setContentsMargins(16, 8, 16, 16);
    v->setSpacing(6);
    m_internalBox = new QCheckBox(QStringLiteral("Interne Notiz (Kunde sieht das nicht)"));
    m_internalBox->setObjectName(QStringLiteral("adminTicketInternal"));
    m_internalBox->setFont(theme::font(theme::kBodyFamily, 400, 12));
    connect(m_internalBox, &QCheckBox::toggled, this, [this](bool on) { _internal = on; });
    v->addWidget(m_internalBox);
    auto *row = new QHBoxLayout;
    row->setSpacing(8);
    m_reply = new ReplyEdit;
    m_reply->setObjectName(QStringLiteral("adminTicketReply"));
    m_reply->setPlaceholderText(
        QStringLiteral("Antwort schreiben... (Enter zum Senden, Umschalt+Enter für neue Zeile)"));
    row->addWidget(m_reply, 1, Qt::AlignBottom);
    m_send = new ui::BusyButton;
    m_send->setObjectName(QStringLiteral("adminTicketSend"));
    m_send->setIcon(icons::icon(QStringLiteral("send"), Qt::white, 20));
    m_send->setIconSize(QSize(20, 20));
    m_send->setToolTip(QStringLiteral("Senden"));
    m_send->setAccessibleName(QStringLiteral("Senden"));
    m_send->setFixedSize(48, 48);
    row->addWidget(m_send, 0, Qt::AlignBottom);
    v->addLayout(row);
    connect(m_send, &QPushButton::clicked, this, [this] { _send(); });
    connect(m_reply, &ReplyEdit::sendRequested, this, [this] {
        if (!_sending)
            _send();
    });
    return box;
}

void AdminTicketDetailScreen::setSendBusy(bool on)
{
    m_send->setBusy(on);
    m_send->setIcon(on ? QIcon() : icons::icon(QStringLiteral("send"), Qt::white, 20));
}

void AdminTicketDetailScreen::render()
{
    const QString status = _ticket ? ticketStatusOf(*_ticket) : QString();
    const QString title = _ticket ? api::textOf(*_ticket, "title") : QString();
    setTitle(title.isEmpty() ? QStringLiteral("Ticket") : title);
    titleBar()->setToolTip(title);
    m_statusAction->setVisible(_ticket.has_value());
    m_statusAction->setText(status == QLatin1String("closed") ? QStringLiteral("Öffnen") : QStringLiteral("Schließen"));

    if (_loading) {
        m_pages->setCurrentWidget(m_loadingPage);
        return;
    }
    if (_error || !_ticket) {
        m_pages->setCurrentWidget(m_failedPage);
        return;
    }
    const api::Json *customer = member(*_ticket, "customer");
    const bool hasCustomer = customer && customer->is_object();
    m_customerName->setText(hasCustomer ? api::textOf(*customer, "name") : QString());
    m_customerEmail->setText(hasCustomer ? api::textOf(*customer, "email") : QString());
    m_pill->setStatus(status);
    m_messages->setRows(messagesOf(*_ticket));
    m_pages->setCurrentWidget(m_conversation);
}

QCoro::Task<void> AdminTicketDetailScreen::_load()
{
    QPointer<AdminTicketDetailScreen> self(this);
    const quint64 generation = ++m_generation;
    _loading = true;
    _error = false;
    render();
    const QString id = ticketId;
    QPointer<Tavrel> t(::tavrel);
    std::optional<api::Json> ticket;
    if (t)
        ticket = co_await t->getAdminTicketDetail(id);
    if (!self || !self->isOpen() || generation != m_generation)
        co_return;
    if (ticket && !ticket->is_object())
        ticket.reset();
    _ticket = std::move(ticket);
    _error = !_ticket.has_value();
    _loading = false;
    render();
}

QCoro::Task<void> AdminTicketDetailScreen::_send()
{
    const QString text = m_reply->toPlainText().trimmed();
    if (text.isEmpty() || _sending)
        co_return;
    QPointer<AdminTicketDetailScreen> self(this);
    _sending = true;
    auto sending = busy([this](bool on) { setSendBusy(on); });
    const QString id = ticketId;
    const bool internal = _internal;
    QPointer<Tavrel> t(::tavrel);
    bool ok = false;
    if (t)
        ok = co_await t->replyAdminTicket(id, text, internal);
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

QCoro::Task<void> AdminTicketDetailScreen::_toggleStatus()
{
    // No busy flag: a second tap sends a second request.
    QPointer<AdminTicketDetailScreen> self(this);
    const bool closed = _ticket && ticketStatusOf(*_ticket) == QLatin1String("closed");
    const QString id = ticketId;
    QPointer<Tavrel> t(::tavrel);
    bool ok = false;
    if (t && closed)
        ok = co_await t->reopenAdminTicket(id);
    else if (t)
        ok = co_await t->closeAdminTicket(id);
    if (!self || !self->isOpen())
        co_return;
    if (!ok) {
        showError(t ? t->lastError : std::nullopt, QStringLiteral("Aktion fehlgeschlagen."));
        co_return;
    }
    _changed = true;
    co_await _load();
}

void AdminTicketDetailScreen::goBack()
{
    if (ui::Navigator::instance().current() == this)
        ui::Navigator::instance().back(QVariant(_changed));
}
