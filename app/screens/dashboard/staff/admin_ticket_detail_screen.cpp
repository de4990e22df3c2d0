/*
 * Shows a ticket's conversation for staff on top of TicketConversationScreen. Its setup turns on
 * internal notes, an open/close toggle and sending on Enter, and it adds the customer's name and
 * email under the header. messagesOf maps the ticket JSON into conversation messages. The fetch,
 * reply and close overrides forward to the admin calls on the Tavrel object passed in.
 */
#include "screens/dashboard/staff/admin_ticket_detail_screen.h"

#include "api/reply.h"
#include "main.h"
#include "tavrel.h"
#include "theme/app_theme.h"
#include "ui/plain_text.h"

#include <QLabel>
#include <QVBoxLayout>

namespace {

// Returns null for a non-object or a missing key; otherwise it points into object and stays valid
// only as long as object does.
const api::Json *member(const api::Json &object, const char *key)
{
    if (!object.is_object())
        return nullptr;
    const auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

// An id as sent; none when absent or null.
const api::Json *idIn(const api::Json *owner)
{
    // The id is taken only when present and not null.
    const api::Json *id = owner ? member(*owner, "id") : nullptr;
    return id && !id->is_null() ? id : nullptr;
}

// Ids are compared as sent: the number 7 and the text "7" differ. No id on
// both sides counts as the same.
bool sameId(const api::Json *a, const api::Json *b)
{
    if (!a || !b)
        return !a && !b;
    return *a == *b;
}

// The Ignored horizontal policy keeps a long name or email from widening the header column.
QLabel *headerLabel(const char *name, int weight, int size)
{
    auto *label = new QLabel;
    label->setTextFormat(Qt::PlainText);
    label->setObjectName(QLatin1String(name));
    label->setFont(theme::font(theme::kBodyFamily, weight, size));
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    return label;
}

} // namespace

AdminTicketDetailScreen::AdminTicketDetailScreen(QString id, QWidget *parent)
    : TicketConversationScreen(
          std::move(id),
          Setup{.name = QStringLiteral("adminTicket"),
                .statusAction = StatusAction::Toggle,
                .internalNotes = true,
                .enter = GrowingTextEdit::Enter::Sends,
                .placeholder = QStringLiteral("Antwort schreiben... (Enter zum Senden, Umschalt+Enter für neue Zeile)")},
          parent)
{
    setObjectName(QStringLiteral("adminTicketDetailScreen"));
    m_customerName = headerLabel("adminTicketCustomer", 700, 14);
    m_customerEmail = headerLabel("adminTicketCustomerEmail", 400, 12);
    m_customerEmail->setStyleSheet(QStringLiteral("color: %1;").arg(theme::css(theme::white(0.54))));
    headerColumn()->addWidget(m_customerName);
    headerColumn()->addWidget(m_customerEmail);
    start();
}

// Without a customer object, both lines are set to empty text.
void AdminTicketDetailScreen::showHeader(const api::Json &ticket)
{
    const api::Json *customer = member(ticket, "customer");
    const bool hasCustomer = customer && customer->is_object();
    m_customerName->setText(ui::oneLineText(hasCustomer ? api::textOf(*customer, "name") : QString()));
    m_customerEmail->setText(ui::oneLineText(hasCustomer ? api::textOf(*customer, "email") : QString()));
}

QList<ConversationMessage> AdminTicketDetailScreen::messagesOf(const api::Json &ticket) const
{
    QList<ConversationMessage> out;
    // With no customer id, every message whose user also lacks an id counts as the customer's and
    // goes on the left.
    const api::Json *customerId = idIn(member(ticket, "customer"));
    const api::Json *list = member(ticket, "messages");
    // A missing or non-array messages value gives an empty conversation.
    if (!list || !list->is_array())
        return out;
    for (const api::Json &m : *list) {
        ConversationMessage message;
        const std::optional<QString> messageId = m.is_object() ? api::optionalTextOf(m, "id") : std::nullopt;
        // Messages without a readable id are keyed by position, so the third such entry in the
        // list gets "#2".
        message.key = messageId ? QStringLiteral("id:") + *messageId : QStringLiteral("#") + QString::number(out.size());
        message.text = m.is_object() ? api::textOf(m, "message") : QString();
        const api::Json *user = member(m, "user");
        if (user && user->is_object())
            message.name = api::textOf(*user, "name");
        // The customer's messages on the left, the staff's on the right.
        message.right = !sameId(idIn(user), customerId);
        // Only the boolean true makes a note.
        const api::Json *internal = member(m, "is_internal");
        message.internal = internal && internal->is_boolean() && internal->get<bool>();
        // Every message is marked named.
        message.named = true;
        out.append(message);
    }
    return out;
}

QCoro::Task<std::optional<api::Json>> AdminTicketDetailScreen::fetchTicket(Tavrel *t, const QString &id)
{
    return t->getAdminTicketDetail(id);
}

QCoro::Task<bool> AdminTicketDetailScreen::sendReply(Tavrel *t, const QString &id, const QString &text,
                                                     bool internal)
{
    return t->replyAdminTicket(id, text, internal);
}

QCoro::Task<bool> AdminTicketDetailScreen::setClosed(Tavrel *t, const QString &id, bool closed)
{
    // true closes the ticket and false reopens it.
    if (closed)
        return t->closeAdminTicket(id);
    return t->reopenAdminTicket(id);
}
