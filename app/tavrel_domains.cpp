// Domain, Matrix and paperless operations of the controller.

#include "tavrel.h"

using api::Json;
using api::Verb;

// Fixed text for a 409 on a DNS update or delete; dnsWrite puts it in lastError whatever the reply
// body says.
const QString Tavrel::kDnsConflictMessage =
    QStringLiteral("Der DNS-Eintrag wurde zwischenzeitlich geändert. Die Liste wird neu geladen.");

namespace {

QString domainPath(const QString &domainId, const QString &rest)
{
    // Only the id passes through api::seg; rest is appended as given, so it may carry a trailing
    // slash such as "dns-records/".
    return QStringLiteral("domains/") + api::seg(domainId) + QLatin1Char('/') + rest;
}

QString dnsRecordPath(const QString &domainId, const QString &recordId)
{
    return domainPath(domainId, QStringLiteral("dns-records/")) + api::seg(recordId);
}

QString productPath(const QString &type, const QString &productId, const QString &rest)
{
    // type is not passed through api::seg; the callers in this file use only "matrix" and
    // "paperless".
    return QStringLiteral("products/") + type + QLatin1Char('/') + api::seg(productId) + QLatin1Char('/') + rest;
}

std::optional<Json> listOf(const Json &value)
{
    // An empty array passes as an empty list, while an object or null gives none, so a failure is
    // never mistaken for an empty list.
    if (!value.is_array())
        return std::nullopt;
    return value;
}

// data.backups of a backup list reply; none when data is no object.
std::optional<Json> backupsOf(const std::optional<Json> &data)
{
    if (!data || !data->is_object())
        return std::nullopt;
    const auto it = data->find("backups");
    // A missing key and a non-array value both give none.
    if (it == data->end())
        return std::nullopt;
    return listOf(*it);
}

// A DNS write: answers the domain's complete record list after the change.
// With conflictRule, a 409 means someone changed the record meanwhile:
// whatever the body says, only the fixed text reaches the screen.
QCoro::Task<std::optional<Json>> dnsWrite(Tavrel *self, Verb verb, QString path, api::Form form, bool conflictRule)
{
    // The write scope stays held until the coroutine ends, covering the request too.
    const Tavrel::WriteScope writing = self->_writing();
    const Tavrel::Session session = co_await self->_session(Tavrel::Access::write);
    // Signed out returns without touching lastError or dnsConflict; a failed session clears both
    // first, so no stale conflict stays visible.
    if (session == Tavrel::Session::signedOut)
        co_return std::nullopt;
    self->lastError.reset();
    self->dnsConflict = false;
    if (session == Tavrel::Session::failed)
        co_return std::nullopt;
    const api::ApiReply reply = co_await self->request(verb, path, form);
    if (conflictRule && reply.status == 409) {
        self->lastError = Tavrel::kDnsConflictMessage;
        self->dnsConflict = true;
        co_return std::nullopt;
    }
    // Other failures go through _noteFailure, and a 409 on create lands here as well.
    if (!reply.writeSucceeded()) {
        self->_noteFailure(reply, Tavrel::LastError::message);
        co_return std::nullopt;
    }
    // A write that succeeded but whose data is not an array still gives none.
    co_return listOf(reply.data);
}

api::Form recordForm(const QString &type, const QString &name, const QString &value)
{
    return api::Form{{QStringLiteral("type"), type}, {QStringLiteral("name"), name}, {QStringLiteral("value"), value}};
}

} // namespace

// ---------------------------------------------------------------------------
// DNS records

QCoro::Task<std::optional<Json>> Tavrel::getDomainDnsRecords(QString domainId)
{
    const QString path = domainPath(domainId, QStringLiteral("dns-records"));
    const std::optional<Json> data = co_await _guardedRead(Verb::Get, path);
    if (!data)
        co_return std::nullopt;
    // A reply whose data is not an array gives none, just as a failed read does.
    co_return listOf(*data);
}

QCoro::Task<std::optional<Json>> Tavrel::createDomainDnsRecord(QString domainId, QString type, QString name,
                                                              QString value)
{
    // A 409 on create is an ordinary failure.
    return dnsWrite(this, Verb::Post, domainPath(domainId, QStringLiteral("dns-records")),
                    recordForm(type, name, value), false);
}

QCoro::Task<std::optional<Json>> Tavrel::updateDomainDnsRecord(QString domainId, QString recordId, QString type,
                                                              QString name, QString value)
{
    // A PUT to the record's own path; a 409 here means the record changed since the list was
    // loaded.
    return dnsWrite(this, Verb::Put, dnsRecordPath(domainId, recordId), recordForm(type, name, value), true);
}

QCoro::Task<std::optional<Json>> Tavrel::deleteDomainDnsRecord(QString domainId, QString recordId)
{
    // Sends an empty form; the reply is the remaining record list.
    return dnsWrite(this, Verb::Delete, dnsRecordPath(domainId, recordId), {}, true);
}

// ---------------------------------------------------------------------------
// Nameservers

QCoro::Task<std::optional<Json>> Tavrel::getDomainNameservers(QString domainId)
{
    const QString path = domainPath(domainId, QStringLiteral("nameservers"));
    const std::optional<Json> data = co_await _guardedRead(Verb::Get, path);
    if (!data)
        co_return std::nullopt;
    // The backend sends either the list itself or an object holding it.
    if (data->is_array())
        co_return data;
    if (!data->is_object())
        co_return std::nullopt;
    const auto it = data->find("nameservers");
    if (it == data->end())
        co_return std::nullopt;
    co_return listOf(*it);
}

QCoro::Task<bool> Tavrel::updateDomainNameservers(QString domainId, QStringList nameservers)
{
    api::Form form;
    form.addList(QStringLiteral("nameservers"), nameservers); // an empty list: an empty form
    return _guardedWrite(Verb::Put, domainPath(domainId, QStringLiteral("nameservers")), form);
}

// ---------------------------------------------------------------------------
// Matrix and paperless backups ("backups" lists them, "backup" starts one)

QCoro::Task<std::optional<Json>> Tavrel::getMatrixBackups(QString productId)
{
    const QString path = productPath(QStringLiteral("matrix"), productId, QStringLiteral("backups"));
    // A failed read's none passes through backupsOf unchanged.
    co_return backupsOf(co_await _guardedRead(Verb::Get, path));
}

QCoro::Task<bool> Tavrel::matrixBackup(QString productId)
{
    // Starts a backup with a POST and no form; the result only reports whether the write
    // succeeded.
    return _guardedWrite(Verb::Post, productPath(QStringLiteral("matrix"), productId, QStringLiteral("backup")));
}

QCoro::Task<std::optional<Json>> Tavrel::getPaperlessBackups(QString productId)
{
    const QString path = productPath(QStringLiteral("paperless"), productId, QStringLiteral("backups"));
    co_return backupsOf(co_await _guardedRead(Verb::Get, path));
}

QCoro::Task<bool> Tavrel::paperlessBackup(QString productId)
{
    return _guardedWrite(Verb::Post,
                         productPath(QStringLiteral("paperless"), productId, QStringLiteral("backup")));
}
