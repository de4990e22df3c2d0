// Ticket and staff operations of the controller.

#include "tavrel.h"

using api::Json;
using api::Verb;

namespace {

enum class Kind { list, object };

// A read: the session check, one GET, and the payload when it has the
// expected kind. Reads never touch lastError.
QCoro::Task<std::optional<Json>> readPayload(Tavrel *self, QString path, api::Form query, Kind kind)
{
    if (co_await self->_session() != Tavrel::Session::signedIn)
        co_return std::nullopt;
    const api::ApiReply reply = co_await self->request(Verb::Get, path, api::Form(), query);
    if (!reply.success())
        co_return std::nullopt;
    if (kind == Kind::list ? !reply.data.is_array() : !reply.data.is_object())
        co_return std::nullopt;
    co_return reply.data;
}

// A write that answers a flag: lastError cleared once the check has passed,
// the reply's message (none when absent or not a text) on failure.
QCoro::Task<bool> writeFlag(Tavrel *self, QString path, api::Form form)
{
    const Tavrel::Session session = co_await self->_session();
    if (session == Tavrel::Session::signedOut)
        co_return false;
    self->lastError.reset();
    if (session == Tavrel::Session::failed)
        co_return false;
    const api::ApiReply reply = co_await self->request(Verb::Post, path, form);
    if (!reply.success()) {
        self->lastError = reply.message;
        co_return false;
    }
    co_return true;
}

// Ticket and user ids also arrive in push messages: always one escaped segment.
QString idPath(const char *prefix, const QString &id, const char *action = nullptr)
{
    QString path = QLatin1String(prefix) + api::seg(id);
    if (action)
        path += QLatin1Char('/') + QLatin1String(action);
    return path;
}

api::Form statusQuery(const std::optional<QString> &status)
{
    api::Form query;
    if (status)
        query.add(QStringLiteral("status"), *status); // an empty filter is still sent
    return query;
}

} // namespace

// ---------------------------------------------------------------------------
// Customer tickets

QCoro::Task<std::optional<Json>> Tavrel::getTickets(std::optional<QString> status)
{
    return readPayload(this, QStringLiteral("tickets"), statusQuery(status), Kind::list);
}

QCoro::Task<std::optional<Json>> Tavrel::getTicketsMeta()
{
    return readPayload(this, QStringLiteral("tickets/meta"), {}, Kind::object);
}

QCoro::Task<std::optional<Json>> Tavrel::getTicketDetail(QString ticketId)
{
    return readPayload(this, idPath("tickets/", ticketId), {}, Kind::object);
}

QCoro::Task<std::optional<QString>> Tavrel::createTicket(QString category, QString title, QString message,
                                                         QString priority, std::optional<QString> service)
{
    const Session session = co_await _session();
    if (session == Session::signedOut)
        co_return std::nullopt;
    lastError.reset();
    if (session == Session::failed)
        co_return std::nullopt;
    api::Form form{{QStringLiteral("category"), category},
                   {QStringLiteral("priority"), priority},
                   {QStringLiteral("title"), title},
                   {QStringLiteral("message"), message}};
    form.addIfNotEmpty(QStringLiteral("service"), service.value_or(QString()));
    const QString path = QStringLiteral("tickets");
    const api::ApiReply reply = co_await request(Verb::Post, path, form);
    if (!reply.success()) {
        lastError = reply.message;
        co_return std::nullopt;
    }
    // The ticket exists once the backend says success: a reply that names no
    // usable id still counts, with an empty id, so the user doesn't file it twice.
    QString id;
    if (reply.data.is_object()) {
        const auto it = reply.data.find("id");
        if (it != reply.data.end() && (it->is_string() || it->is_number()))
            id = api::textOf(*it);
    }
    co_return id;
}

QCoro::Task<bool> Tavrel::replyTicket(QString ticketId, QString message)
{
    return writeFlag(this, idPath("tickets/", ticketId, "reply"), api::Form{{QStringLiteral("message"), message}});
}

QCoro::Task<bool> Tavrel::closeTicket(QString ticketId)
{
    return writeFlag(this, idPath("tickets/", ticketId, "close"), {});
}

QCoro::Task<bool> Tavrel::reopenTicket(QString ticketId)
{
    return writeFlag(this, idPath("tickets/", ticketId, "reopen"), {});
}

// ---------------------------------------------------------------------------
// Staff (no own check: the backend decides who may)

QCoro::Task<std::optional<Json>> Tavrel::getAdminTickets(std::optional<QString> status)
{
    return readPayload(this, QStringLiteral("admin/tickets"), statusQuery(status), Kind::list);
}

QCoro::Task<std::optional<Json>> Tavrel::getAdminTicketDetail(QString ticketId)
{
    return readPayload(this, idPath("admin/tickets/", ticketId), {}, Kind::object);
}

QCoro::Task<bool> Tavrel::replyAdminTicket(QString ticketId, QString message, bool internal)
{
    api::Form form{{QStringLiteral("message"), message}};
    form.addFlag(QStringLiteral("is_internal"), internal);
    return writeFlag(this, idPath("admin/tickets/", ticketId, "reply"), form);
}

QCoro::Task<bool> Tavrel::closeAdminTicket(QString ticketId)
{
    return writeFlag(this, idPath("admin/tickets/", ticketId, "close"), {});
}

QCoro::Task<bool> Tavrel::reopenAdminTicket(QString ticketId)
{
    return writeFlag(this, idPath("admin/tickets/", ticketId, "reopen"), {});
}

QCoro::Task<std::optional<Json>> Tavrel::getAdminUsers(int page)
{
    api::Form query;
    query.addNumber(QStringLiteral("page"), page);
    return readPayload(this, QStringLiteral("admin/users"), query, Kind::object);
}

QCoro::Task<std::optional<Json>> Tavrel::searchAdminUsers(QString query)
{
    return readPayload(this, QStringLiteral("admin/users/search"), api::Form{{QStringLiteral("q"), query}},
                       Kind::list);
}

QCoro::Task<std::optional<Json>> Tavrel::getAdminUserDetail(QString userId)
{
    return readPayload(this, idPath("admin/users/", userId), {}, Kind::object);
}

QCoro::Task<std::optional<Json>> Tavrel::getAdminHosts()
{
    return readPayload(this, QStringLiteral("admin/hosts"), {}, Kind::list);
}
