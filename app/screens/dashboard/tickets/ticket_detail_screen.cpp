/*
 * The customer's view of one ticket, built on the shared conversation screen. It adds a category
 * line under the header and supplies the ticket calls: fetching, replying, closing and reopening.
 * messagesOf turns the ticket's message array into conversation entries and marks the signed-in
 * user's own messages.
 */
#include "screens/dashboard/tickets/ticket_detail_screen.h"

#include "api/reply.h"
#include "main.h"
#include "tavrel.h"
#include "theme/app_theme.h"
#include "ui/plain_text.h"

#include <QLabel>
#include <QVBoxLayout>

TicketDetailScreen::TicketDetailScreen(QString id, QWidget *parent)
    : TicketConversationScreen(std::move(id),
                               Setup{.name = QStringLiteral("ticket"),
                                     .statusAction = StatusAction::CloseOrNotice,
                                     .internalNotes = false,
                                     .enter = GrowingTextEdit::Enter::BreaksLine,
                                     .placeholder = QStringLiteral("Antwort schreiben...")},
                               parent)
{
    setObjectName(QStringLiteral("ticketDetailScreen"));
    // The label is plain text and has an ignored horizontal size policy, so a long category cannot
    // widen the header.
    m_category = new QLabel;
    m_category->setTextFormat(Qt::PlainText);
    m_category->setObjectName(QStringLiteral("ticketCategory"));
    m_category->setFont(theme::font(theme::kBodyFamily, 400, 12));
    m_category->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_category->setStyleSheet(QStringLiteral("color: %1;").arg(theme::css(theme::white(0.54))));
    headerColumn()->addWidget(m_category);
    // start runs only after the label is in the header, because showHeader writes to it.
    start();
}

void TicketDetailScreen::showHeader(const api::Json &ticket)
{
    m_category->setText(ui::oneLineText(api::textOf(ticket, "category")));
}

QList<ConversationMessage> TicketDetailScreen::messagesOf(const api::Json &ticket) const
{
    // Own messages are those whose user id, as text, is the signed-in
    // account's; before the profile has loaded that is none of them.
    const QString userId = ::tavrel ? ::tavrel->userId.value() : QString();
    QList<ConversationMessage> out;
    const auto it = ticket.find("messages");
    // A missing or non-array "messages" gives an empty conversation.
    if (it == ticket.end() || !it->is_array())
        return out;
    for (const api::Json &m : *it) {
        ConversationMessage message;
        const std::optional<QString> messageId = m.is_object() ? api::optionalTextOf(m, "id") : std::nullopt;
        // Keys are "id:" plus the message id, or "#" plus the position, e.g. "#3" for the fourth
        // message without an id.
        message.key = messageId ? QStringLiteral("id:") + *messageId : QStringLiteral("#") + QString::number(out.size());
        message.text = m.is_object() ? api::textOf(m, "message") : QString();
        const auto user = m.is_object() ? m.find("user") : m.end();
        if (m.is_object() && user != m.end() && user->is_object()) {
            message.name = api::textOf(*user, "name");
            const std::optional<QString> id = api::optionalTextOf(*user, "id");
            // Own messages sit on the right. Left-side messages show their sender's name.
            message.right = id && !userId.isEmpty() && *id == userId;
        }
        message.named = !message.right;
        out.append(message);
    }
    return out;
}

QCoro::Task<std::optional<api::Json>> TicketDetailScreen::fetchTicket(Tavrel *t, const QString &id)
{
    return t->getTicketDetail(id);
}

// The internal flag is ignored; customer replies are sent as they are.
QCoro::Task<bool> TicketDetailScreen::sendReply(Tavrel *t, const QString &id, const QString &text, bool)
{
    return t->replyTicket(id, text);
}

QCoro::Task<bool> TicketDetailScreen::setClosed(Tavrel *t, const QString &id, bool closed)
{
    if (closed)
        return t->closeTicket(id);
    return t->reopenTicket(id);
}
