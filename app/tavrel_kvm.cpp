// Root-server operations of the controller.

#include "tavrel.h"

using api::Form;
using api::Json;
using api::Verb;
using namespace Qt::Literals::StringLiterals;

namespace {

// Builds the path for one root server. The id passes through api::seg as a single segment and rest
// is appended as is, so rest must begin with a slash. For example, kvm("42", "/status") gives
// "products/kvm/42/status" when seg leaves "42" unchanged.
QString kvm(const QString &serverId, const QString &rest)
{
    return u"products/kvm/"_s + api::seg(serverId) + rest;
}

// Decimal text for the numeric path segments (firewall positions, schedule ids): 7 becomes "7".
QString num(qint64 n) { return QString::number(n); }

// Shared by create and update: both send all six text fields and the enable flag, so an update
// always sends the whole rule, never single fields.
Form firewallForm(const QString &action, const QString &type, const QString &protocol, const QString &destinationPort,
                  const QString &source, const QString &comment, bool enable)
{
    Form form{{u"action"_s, action},   {u"type"_s, type},       {u"proto"_s, protocol},
              {u"dport"_s, destinationPort}, {u"source"_s, source}, {u"comment"_s, comment}};
    form.addFlag(u"enable"_s, enable);
    return form;
}

} // namespace

// ---------------------------------------------------------------------------
// Status, power, backups, console and access

QCoro::Task<std::optional<Json>> Tavrel::getKvmStatus(QString serverId)
{
    // Only an object is returned. A list, string or null payload gives none, the same as a failed
    // read.
    std::optional<Json> data = co_await _guardedRead(Message::textOnly, Verb::Get, kvm(serverId, u"/status"_s));
    if (!data || !data->is_object())
        co_return std::nullopt;
    co_return data;
}

QCoro::Task<bool> Tavrel::kvmPower(QString serverId, QString action)
{
    // The action text is sent verbatim. Which actions exist is left to the backend.
    const Form form{{u"action"_s, action}};
    co_return co_await _guardedWrite(Verb::Post, kvm(serverId, u"/power"_s), form);
}

QCoro::Task<bool> Tavrel::kvmBackup(QString serverId)
{
    co_return co_await _guardedWrite(Verb::Post, kvm(serverId, u"/backup"_s));
}

QCoro::Task<std::optional<Json>> Tavrel::getKvmBackups(QString serverId)
{
    // Only data.backups: a bare list is not accepted here.
    const std::optional<Json> data = co_await _guardedRead(Message::textOnly, Verb::Get, kvm(serverId, u"/backups"_s));
    if (!data || !data->is_object())
        co_return std::nullopt;
    // Returns the backups array itself, not the object around it. An object without "backups", or
    // with a non-array there, gives none.
    auto it = data->find("backups");
    if (it == data->end() || !it->is_array())
        co_return std::nullopt;
    co_return *it;
}

QCoro::Task<std::optional<QString>> Tavrel::getKvmConsoleUrl(QString serverId)
{
    // The console link is requested with POST but read through the read helper, so the reply's
    // data comes back parsed like any other read.
    const std::optional<Json> data = co_await _guardedRead(Message::textOnly, Verb::Post, kvm(serverId, u"/console"_s));
    if (!data || !data->is_object())
        co_return std::nullopt;
    auto it = data->find("url");
    if (it == data->end() || !it->is_string())
        co_return std::nullopt;
    // An empty "url" string comes back as an empty QString, not as none.
    co_return api::toQString(it->get<std::string>());
}

QCoro::Task<std::optional<QString>> Tavrel::kvmResetPassword(QString serverId)
{
    // The raw request is used instead of the read or write helper because both the write-success
    // check and the reply's data are needed.
    const std::optional<api::ApiReply> answer =
        co_await _guardedRequest(Verb::Post, kvm(serverId, u"/access/reset-password"_s), {}, {}, LastError::message);
    if (!answer)
        co_return std::nullopt;
    const api::ApiReply &reply = *answer;
    if (!reply.writeSucceeded() || reply.data.is_null()) {
        // also a success without data: the server gave no password
        _noteFailure(reply, LastError::message);
        co_return std::nullopt;
    }
    // A non-object payload returns none without noting a failure and without touching
    // kvmRootPassword.
    if (!reply.data.is_object())
        co_return std::nullopt;
    // The password belongs to the server it was reset on: when another
    // product was opened meanwhile, it is not kept as that one's.
    const bool current = serverId == productId.value();
    auto it = reply.data.find("password");
    // An absent or null password clears the stored one for the open server, so a password from an
    // earlier reset does not stay on show.
    if (it == reply.data.end() || it->is_null()) {
        if (current)
            kvmRootPassword = QString();
        co_return std::nullopt;
    }
    if (!it->is_string())
        co_return std::nullopt;
    const QString password = api::toQString(it->get<std::string>());
    if (current)
        kvmRootPassword = password; // not persisted
    co_return password;
}

QCoro::Task<bool> Tavrel::kvmUpdateSshKeys(QString serverId, std::optional<QString> keys)
{
    // An absent keys value is sent as an empty ssh_keys field, so none and "" reach the backend
    // alike.
    const Form form{{u"ssh_keys"_s, keys.value_or(QString())}};
    // Passes LastError::untouched, unlike the other KVM writes.
    co_return co_await _guardedWrite(Verb::Put, kvm(serverId, u"/access/ssh-keys"_s), form, LastError::untouched);
}

// ---------------------------------------------------------------------------
// Firewall

QCoro::Task<std::optional<Json>> Tavrel::getKvmFirewallRules(QString serverId)
{
    const std::optional<Json> data = co_await _guardedRead(Message::textOnly, Verb::Get, kvm(serverId, u"/firewall"_s));
    if (!data)
        co_return std::nullopt;
    // Two reply shapes are accepted: a bare array, or an object holding a "rules" array. Anything
    // else, including an object whose "rules" is not an array, gives none.
    if (data->is_array())
        co_return data;
    if (data->is_object()) {
        auto it = data->find("rules");
        if (it != data->end() && it->is_array())
            co_return *it;
    }
    co_return std::nullopt;
}

// A write path of its own for rule create and update, so that field errors of a refused rule reach
// firewallErrors. Deletes and presets go through _guardedWrite and leave firewallErrors as it was.
QCoro::Task<bool> Tavrel::_kvmFirewallWrite(Verb verb, QString path, Form form)
{
    // Held until the coroutine returns, so the whole request counts as one write.
    const WriteScope writing = _writing();
    const Session session = co_await _session(Access::write);
    if (session == Session::signedOut)
        co_return false;
    // Both fields are cleared after the signed-out check but before the failed check. Signed out
    // keeps the earlier errors; a failed session returns false with them cleared.
    lastError.reset();
    firewallErrors.reset();
    if (session == Session::failed)
        co_return false;
    const api::ApiReply reply = co_await request(verb, path, form);
    if (reply.writeSucceeded())
        co_return true;
    _noteFailure(reply, LastError::message);
    // A message of another kind counts as a broken reply: no field errors then.
    if (!reply.broken() && reply.messageIsText && reply.data.is_object())
        firewallErrors = reply.data; // field name -> messages, for the rule form
    co_return false;
}

QCoro::Task<bool> Tavrel::createKvmFirewallRule(QString serverId, QString action, QString type, QString protocol,
                                                QString destinationPort, QString source, QString comment, bool enable)
{
    const Form form = firewallForm(action, type, protocol, destinationPort, source, comment, enable);
    co_return co_await _kvmFirewallWrite(Verb::Post, kvm(serverId, u"/firewall"_s), form);
}

QCoro::Task<bool> Tavrel::updateKvmFirewallRule(QString serverId, qint64 position, QString action, QString type,
                                                QString protocol, QString destinationPort, QString source,
                                                QString comment, bool enable)
{
    const Form form = firewallForm(action, type, protocol, destinationPort, source, comment, enable);
    // The rule's position is the last path segment. For example, position 3 on server "7" gives
    // "products/kvm/7/firewall/3".
    co_return co_await _kvmFirewallWrite(Verb::Put, kvm(serverId, u"/firewall/"_s + num(position)), form);
}

QCoro::Task<bool> Tavrel::deleteKvmFirewallRule(QString serverId, qint64 position)
{
    // Goes through _guardedWrite, so field errors left from an earlier rule form stay in
    // firewallErrors.
    co_return co_await _guardedWrite(Verb::Delete, kvm(serverId, u"/firewall/"_s + num(position)));
}

QCoro::Task<bool> Tavrel::applyKvmFirewallPreset(QString serverId, QString preset)
{
    const Form form{{u"preset"_s, preset}};
    co_return co_await _guardedWrite(Verb::Post, kvm(serverId, u"/firewall/preset"_s), form);
}

// ---------------------------------------------------------------------------
// Scheduled actions

QCoro::Task<std::optional<Json>> Tavrel::getKvmSchedules(QString serverId)
{
    std::optional<Json> data = co_await _guardedRead(Message::textOnly, Verb::Get, kvm(serverId, u"/schedules"_s));
    // Schedules must arrive as a bare array. Unlike the firewall rules, an object wrapping them is
    // not unpacked.
    if (!data || !data->is_array())
        co_return std::nullopt;
    co_return data;
}

QCoro::Task<bool> Tavrel::createKvmSchedule(QString serverId, QString action, QString type,
                                            std::optional<QString> scheduledAt, std::optional<QString> timeOfDay,
                                            std::optional<QList<int>> daysOfWeek)
{
    Form form{{u"action"_s, action}, {u"type"_s, type}};
    // scheduledAt and timeOfDay are added only when present, so an absent value sends no field
    // rather than an empty one.
    if (scheduledAt)
        form.add(u"scheduled_at"_s, *scheduledAt);
    if (timeOfDay)
        form.add(u"time_of_day"_s, *timeOfDay);
    if (daysOfWeek) {
        QStringList days;
        // Days are sent as decimal texts under days_of_week. For example, {1, 5} becomes "1" and
        // "5". A present but empty list still reaches addList.
        for (int day : *daysOfWeek)
            days.append(QString::number(day));
        form.addList(u"days_of_week"_s, days);
    }
    co_return co_await _guardedWrite(Verb::Post, kvm(serverId, u"/schedules"_s), form);
}

QCoro::Task<bool> Tavrel::toggleKvmSchedule(QString serverId, qint64 scheduleId, bool active)
{
    Form form;
    // PATCH with only is_active, so the schedule's other fields are left to the backend as they
    // are.
    form.addFlag(u"is_active"_s, active);
    co_return co_await _guardedWrite(Verb::Patch, kvm(serverId, u"/schedules/"_s + num(scheduleId)), form);
}

QCoro::Task<bool> Tavrel::deleteKvmSchedule(QString serverId, qint64 scheduleId)
{
    co_return co_await _guardedWrite(Verb::Delete, kvm(serverId, u"/schedules/"_s + num(scheduleId)));
}
