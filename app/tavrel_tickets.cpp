// Ticket and staff operations of the controller.

#include "tavrel.h"

using api::Json;
using api::Verb;

namespace {

enum class Kind { list, object };

// The payload of a read when it has the expected kind. Reads never touch
// lastError.
std::optional<Json> payloadOf(std::optional<Json> data, Kind kind)
{
    // The kind decides the shape: Kind::list wants an array, Kind::object an object. For example,
    // {"items": []} read as a list gives none.
    if (!data || (kind == Kind::list ? !data->is_array() : !data->is_object()))
        return std::nullopt;
    return data;
}

// Ticket and user ids also arrive in push messages: always one escaped segment.
QString idPath(const char *prefix, const QString &id, const char *action = nullptr)
{
    // Only the id is escaped; the action is appended as is. For example, ("tickets/", "5",
    // "reply") gives "tickets/5/reply".
    QString path = QLatin1String(prefix) + api::seg(id);
    if (action)
        path += QLatin1Char('/') + QLatin1String(action);
    return path;
}

api::Form statusQuery(const std::optional<QString> &status)
{
    api::Form query;
    // An absent status adds no query field.
    if (status)
        query.add(QStringLiteral("status"), *status); // an empty filter is still sent
    return query;
}

} // namespace

// ---------------------------------------------------------------------------
// Customer tickets

QCoro::Task<std::optional<Json>> Tavrel::getTickets(std::optional<QString> status)
{
    const api::Form query = statusQuery(status);
    co_return payloadOf(co_await _guardedRead(Verb::Get, QStringLiteral("tickets"), {}, query), Kind::list);
}

QCoro::Task<std::optional<Json>> Tavrel::getTicketsMeta()
{
    co_return payloadOf(co_await _guardedRead(Verb::Get, QStringLiteral("tickets/meta")), Kind::object);
}

QCoro::Task<std::optional<Json>> Tavrel::getTicketDetail(QString ticketId)
{
    co_return payloadOf(co_await _guardedRead(Verb::Get, idPath("tickets/", ticketId)), Kind::object);
}

QCoro::Task<std::optional<QString>> Tavrel::createTicket(QString category, QString title, QString message,
                                                         QString priority, std::optional<QString> service)
{
    api::Form form{{QStringLiteral("category"), category},
                   {QStringLiteral("priority"), priority},
                   {QStringLiteral("title"), title},
                   {QStringLiteral("message"), message}};
    form.addIfNotEmpty(QStringLiteral("service"), service.value_or(QString()));
    const QString path = QStringLiteral("tickets");
    // A POST through the read helper, so the reply's data can be read for the new id.
    // LastError::message is passed along.
    const std::optional<Json> data = co_await _guardedRead(Verb::Post, path, form, {}, LastError::message);
    if (!data)
        co_return std::nullopt;
    // The ticket exists once the backend says success: a reply that names no
    // usable id still counts, with an empty id, so the user doesn't file it twice.
    QString id;
    if (data->is_object()) {
        const auto it = data->find("id");
        // A string or number id is taken, so 17 and "17" both become text. A bool, object or
        // missing id leaves it empty.
        if (it != data->end() && (it->is_string() || it->is_number()))
            id = api::textOf(*it);
    }
    co_return id;
}

QCoro::Task<bool> Tavrel::replyTicket(QString ticketId, QString message)
{
    const api::Form form{{QStringLiteral("message"), message}};
    // Returns _guardedWrite's task directly, so replyTicket itself is not a coroutine. The same
    // holds for the close, reopen and staff writes below.
    return _guardedWrite(Verb::Post, idPath("tickets/", ticketId, "reply"), form);
}

QCoro::Task<bool> Tavrel::closeTicket(QString ticketId)
{
    return _guardedWrite(Verb::Post, idPath("tickets/", ticketId, "close"));
}

QCoro::Task<bool> Tavrel::reopenTicket(QString ticketId)
{
    return _guardedWrite(Verb::Post, idPath("tickets/", ticketId, "reopen"));
}

// ---------------------------------------------------------------------------
// Staff (no own check: the backend decides who may)

QCoro::Task<std::optional<Json>> Tavrel::getAdminTickets(std::optional<QString> status)
{
    const api::Form query = statusQuery(status);
    co_return payloadOf(co_await _guardedRead(Verb::Get, QStringLiteral("admin/tickets"), {}, query), Kind::list);
}

QCoro::Task<std::optional<Json>> Tavrel::getAdminTicketDetail(QString ticketId)
{
    co_return payloadOf(co_await _guardedRead(Verb::Get, idPath("admin/tickets/", ticketId)), Kind::object);
}

QCoro::Task<bool> Tavrel::replyAdminTicket(QString ticketId, QString message, bool internal)
{
    api::Form form{{QStringLiteral("message"), message}};
    // addFlag sends is_internal both for true and for false.
    form.addFlag(QStringLiteral("is_internal"), internal);
    return _guardedWrite(Verb::Post, idPath("admin/tickets/", ticketId, "reply"), form);
}

QCoro::Task<bool> Tavrel::closeAdminTicket(QString ticketId)
{
    return _guardedWrite(Verb::Post, idPath("admin/tickets/", ticketId, "close"));
}

QCoro::Task<bool> Tavrel::reopenAdminTicket(QString ticketId)
{
    return _guardedWrite(Verb::Post, idPath("admin/tickets/", ticketId, "reopen"));
}

QCoro::Task<std::optional<Json>> Tavrel::getAdminUsers(int page)
{
    api::Form query;
    // The page is sent as a number field, with no range check here.
    query.addNumber(QStringLiteral("page"), page);
    co_return payloadOf(co_await _guardedRead(Verb::Get, QStringLiteral("admin/users"), {}, query), Kind::object);
}

QCoro::Task<std::optional<Json>> Tavrel::searchAdminUsers(QString query)
{
    // q is sent even when it is empty; the backend decides what an empty search returns.
    const api::Form search{{QStringLiteral("q"), query}};
    co_return payloadOf(co_await _guardedRead(Verb::Get, QStringLiteral("admin/users/search"), {}, search),
                        Kind::list);
}

QCoro::Task<std::optional<Json>> Tavrel::getAdminUserDetail(QString userId)
{
    co_return payloadOf(co_await _guardedRead(Verb::Get, idPath("admin/users/", userId)), Kind::object);
}

QCoro::Task<std::optional<Json>> Tavrel::getAdminHosts()
{
    // Hosts must arrive as a bare array; an object payload gives none.
    co_return payloadOf(co_await _guardedRead(Verb::Get, QStringLiteral("admin/hosts")), Kind::list);
}
