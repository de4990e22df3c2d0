// Game-server operations of the controller.

#include "tavrel.h"

#include <QStringDecoder>

using api::Form;
using api::Json;
using api::Verb;
using namespace Qt::Literals::StringLiterals;

namespace {

QString gs(const QString &serverId, const QString &rest = QString())
{
    // rest must begin with "/": gs("abc", u"/power") gives "products/gameserver/" + seg("abc") +
    // "/power", and the default empty rest gives the server's own path.
    return u"products/gameserver/"_s + api::seg(serverId) + rest;
}

// Numeric ids are written in decimal straight into the path, without api::seg.
QString num(qint64 n) { return QString::number(n); }

std::optional<Json> objectOf(std::optional<Json> data)
{
    // A list, text or number gives none, as does a failed read.
    if (data && data->is_object())
        return data;
    return std::nullopt;
}

// data.<key> when data is an object, data itself when it is a list.
std::optional<Json> listOf(std::optional<Json> data, const char *key)
{
    if (!data)
        return std::nullopt;
    // Unlike the domains file's listOf, a bare list is accepted as is; an object lacking the key
    // or holding a non-array there gives none.
    if (data->is_array())
        return data;
    if (data->is_object()) {
        auto it = data->find(key);
        if (it != data->end() && it->is_array())
            return *it;
    }
    return std::nullopt;
}

} // namespace

// ---------------------------------------------------------------------------
// Console, power, licence agreement and name

QCoro::Task<std::optional<Json>> Tavrel::getGameServerConsole(QString serverId)
{
    // Any reply data that is not an object gives none.
    co_return objectOf(co_await _guardedRead(Message::textOnly, Verb::Get, gs(serverId, u"/console"_s)));
}

QCoro::Task<bool> Tavrel::gameServerPower(QString serverId, QString action)
{
    const Form form{{u"action"_s, action}};
    // Power actions pass LastError::untouched, unlike the other writes here, which use the
    // default.
    co_return co_await _guardedWrite(Verb::Post, gs(serverId, u"/power"_s), form, LastError::untouched);
}

QCoro::Task<bool> Tavrel::acceptGameServerEula(QString serverId)
{
    co_return co_await _guardedWrite(Verb::Post, gs(serverId, u"/eula/accept"_s));
}

QCoro::Task<bool> Tavrel::updateGameServerDisplayName(QString serverId, QString displayName)
{
    const Form form{{u"display_name"_s, displayName}};
    co_return co_await _guardedWrite(Verb::Put, gs(serverId, u"/display-name"_s), form);
}

// ---------------------------------------------------------------------------
// Backups

QCoro::Task<std::optional<Json>> Tavrel::getGameServerBackups(QString serverId)
{
    // Accepts both a bare list and an object holding "backups".
    co_return listOf(co_await _guardedRead(Message::textOnly, Verb::Get, gs(serverId, u"/backups"_s)), "backups");
}

QCoro::Task<bool> Tavrel::createGameServerBackup(QString serverId)
{
    co_return co_await _guardedWrite(Verb::Post, gs(serverId, u"/backups"_s));
}

QCoro::Task<bool> Tavrel::restoreGameServerBackup(QString serverId, QString backupId)
{
    co_return co_await _guardedWrite(Verb::Post,
                                    gs(serverId, u"/backups/"_s + api::seg(backupId) + u"/restore"_s));
}

QCoro::Task<bool> Tavrel::deleteGameServerBackup(QString serverId, QString backupId)
{
    co_return co_await _guardedWrite(Verb::Delete, gs(serverId, u"/backups/"_s + api::seg(backupId)));
}

// ---------------------------------------------------------------------------
// Files

QCoro::Task<std::optional<Json>> Tavrel::getGameServerFiles(QString serverId, QString directory)
{
    // The directory travels in the query of the GET, while the write calls send it in the form.
    const Form query{{u"directory"_s, directory}};
    co_return listOf(co_await _guardedRead(Message::textOnly, Verb::Get, gs(serverId, u"/files"_s), {}, query),
                     "files");
}

QCoro::Task<std::optional<QString>> Tavrel::getGameServerFileContent(QString serverId, QString filePath,
                                                                     std::optional<QPointer<QObject>> owner)
{
    // A refusal leaves its message in lastError: why the file can't be opened.
    const Form query{{u"path"_s, filePath}};
    const std::optional<Json> data =
        co_await _guardedRead(Message::textOnly, Verb::Get, gs(serverId, u"/files/content"_s), {}, query,
                              LastError::message, owner);
    if (!data)
        co_return std::nullopt;
    // Points into data, which lives in the coroutine frame until return, so it stays valid across
    // the awaits below.
    const Json *text = &*data;
    if (data->is_object()) {
        auto it = data->find("contents");
        if (it == data->end())
            co_return std::nullopt;
        text = &*it;
    }
    // The content may be a bare string or an object's "contents"; anything else gives none.
    if (!text->is_string())
        co_return std::nullopt;
    // A long text is turned into UTF-16 a piece per turn of the loop.
    const std::string &utf8 = text->get_ref<const std::string &>();
    // 4 MiB per piece: a 10 MiB file decodes in three pieces of 4, 4 and 2 MiB, with two awaits
    // between them.
    constexpr qsizetype kPiece = 4 * 1024 * 1024;
    if (qsizetype(utf8.size()) <= kPiece)
        co_return api::toQString(utf8);
    // Lets the loop notice when the controller is destroyed while the coroutine is suspended.
    QPointer<Tavrel> self(this);
    QStringDecoder decoder(QStringConverter::Utf8); // as fromUtf8: a leading byte order mark goes
    // UTF-8 never yields more UTF-16 units than it has bytes, so utf8.size() units suffice; the
    // truncate below trims the rest.
    QString out(qsizetype(utf8.size()), Qt::Uninitialized);
    QChar *end = out.data();
    // The decoder keeps its state between pieces, so a multi-byte sequence split at a piece
    // boundary is finished in the next piece.
    for (qsizetype at = 0; at < qsizetype(utf8.size()); at += kPiece) {
        if (at > 0) {
            const bool goOn = co_await _nextTurn();
            // A false from _nextTurn, a destroyed controller or a destroyed owner abandons the
            // decode with none.
            if (!goOn || !self || (owner && owner->isNull()))
                co_return std::nullopt;
        }
        const qsizetype n = std::min(kPiece, qsizetype(utf8.size()) - at);
        end = decoder.appendToBuffer(end, QByteArrayView(utf8.data() + at, n));
    }
    // Cuts the string to the units the decoder actually wrote.
    out.truncate(end - out.constData());
    co_return out;
}

QCoro::Task<bool> Tavrel::writeGameServerFile(QString serverId, QString filePath, QString contents)
{
    const Form form{{u"path"_s, filePath}, {u"contents"_s, contents}};
    // The whole text goes in one form; no splitting happens here.
    co_return co_await _guardedWrite(Verb::Put, gs(serverId, u"/files"_s), form);
}

QCoro::Task<bool> Tavrel::createGameServerDirectory(QString serverId, QString directory, QString name)
{
    const Form form{{u"directory"_s, directory}, {u"name"_s, name}};
    co_return co_await _guardedWrite(Verb::Post, gs(serverId, u"/files/directory"_s), form);
}

QCoro::Task<bool> Tavrel::renameGameServerFile(QString serverId, QString filePath, QString newName)
{
    const Form form{{u"path"_s, filePath}, {u"name"_s, newName}};
    co_return co_await _guardedWrite(Verb::Post, gs(serverId, u"/files/rename"_s), form);
}

QCoro::Task<bool> Tavrel::decompressGameServerFile(QString serverId, QString directory, QString archiveName)
{
    const Form form{{u"directory"_s, directory}, {u"name"_s, archiveName}};
    co_return co_await _guardedWrite(Verb::Post, gs(serverId, u"/files/decompress"_s), form);
}

QCoro::Task<bool> Tavrel::deleteGameServerFile(QString serverId, QString filePath)
{
    const Form form{{u"path"_s, filePath}};
    co_return co_await _guardedWrite(Verb::Delete, gs(serverId, u"/files"_s), form);
}

QCoro::Task<bool> Tavrel::bulkDeleteGameServerFiles(QString serverId, QString directory, QStringList names)
{
    Form form{{u"directory"_s, directory}};
    // Each name is added under "names" through addList.
    form.addList(u"names"_s, names);
    co_return co_await _guardedWrite(Verb::Delete, gs(serverId, u"/files/bulk"_s), form);
}

QCoro::Task<bool> Tavrel::compressGameServerFiles(QString serverId, QString directory, QStringList names)
{
    Form form{{u"directory"_s, directory}};
    form.addList(u"names"_s, names);
    co_return co_await _guardedWrite(Verb::Post, gs(serverId, u"/files/compress"_s), form);
}

QCoro::Task<bool> Tavrel::uploadGameServerFile(QString serverId, QString directory, QString localPath,
                                               QString fileName)
{
    // Same session handling as the other writes, written out because the upload goes through
    // requestMultipart instead of request.
    const WriteScope writing = _writing();
    const Session session = co_await _session(Access::write);
    if (session == Session::signedOut)
        co_return false;
    lastError.reset();
    // lastError is cleared before this check, so a failed session leaves no stale message.
    if (session == Session::failed)
        co_return false;
    std::vector<api::MultipartPart> parts;
    // A plain text part; the file part below carries a local path and a file name instead of a
    // value.
    parts.push_back({u"directory"_s, directory, {}, {}});
    parts.push_back({u"file"_s, {}, localPath, fileName}); // application/octet-stream
    const api::ApiReply reply =
        co_await requestMultipart(Verb::Post, gs(serverId, u"/files/upload"_s), std::move(parts));
    if (reply.writeSucceeded())
        co_return true;
    // Failure details go to lastError as a message.
    _noteFailure(reply, LastError::message);
    co_return false;
}

// ---------------------------------------------------------------------------
// Network allocations

QCoro::Task<std::optional<Json>> Tavrel::getGameServerAllocations(QString serverId)
{
    // Accepts both a bare list and an object holding "allocations".
    co_return listOf(co_await _guardedRead(Message::textOnly, Verb::Get, gs(serverId, u"/network"_s)), "allocations");
}

QCoro::Task<bool> Tavrel::assignGameServerAllocation(QString serverId)
{
    // A POST with no form; the server chooses the allocation.
    co_return co_await _guardedWrite(Verb::Post, gs(serverId, u"/network"_s));
}

QCoro::Task<bool> Tavrel::setPrimaryGameServerAllocation(QString serverId, qint64 allocationId)
{
    // Allocation ids are numbers and go through num into the path.
    co_return co_await _guardedWrite(Verb::Post,
                                    gs(serverId, u"/network/"_s + num(allocationId) + u"/primary"_s));
}

QCoro::Task<bool> Tavrel::deleteGameServerAllocation(QString serverId, qint64 allocationId)
{
    co_return co_await _guardedWrite(Verb::Delete, gs(serverId, u"/network/"_s + num(allocationId)));
}

// ---------------------------------------------------------------------------
// Schedules and their tasks

namespace {
// Name plus the five cron fields, each sent as text just as given.
Form cronForm(const QString &name, const QString &minute, const QString &hour, const QString &dayOfMonth,
              const QString &month, const QString &dayOfWeek)
{
    return Form{{u"name"_s, name},
                {u"minute"_s, minute},
                {u"hour"_s, hour},
                {u"day_of_month"_s, dayOfMonth},
                {u"month"_s, month},
                {u"day_of_week"_s, dayOfWeek}};
}
} // namespace

QCoro::Task<std::optional<Json>> Tavrel::getGameServerSchedules(QString serverId)
{
    co_return listOf(co_await _guardedRead(Message::textOnly, Verb::Get, gs(serverId, u"/schedules"_s)), "schedules");
}

QCoro::Task<bool> Tavrel::createGameServerSchedule(QString serverId, QString name, QString minute, QString hour,
                                                   QString dayOfMonth, QString month, QString dayOfWeek)
{
    const Form form = cronForm(name, minute, hour, dayOfMonth, month, dayOfWeek);
    co_return co_await _guardedWrite(Verb::Post, gs(serverId, u"/schedules"_s), form);
}

QCoro::Task<bool> Tavrel::updateGameServerSchedule(QString serverId, qint64 scheduleId, QString name, QString minute,
                                                   QString hour, QString dayOfMonth, QString month,
                                                   QString dayOfWeek, bool active)
{
    Form form = cronForm(name, minute, hour, dayOfMonth, month, dayOfWeek);
    // is_active is sent only on update; a create sends the cron form alone.
    form.addFlag(u"is_active"_s, active);
    co_return co_await _guardedWrite(Verb::Put, gs(serverId, u"/schedules/"_s + num(scheduleId)), form);
}

QCoro::Task<bool> Tavrel::deleteGameServerSchedule(QString serverId, qint64 scheduleId)
{
    co_return co_await _guardedWrite(Verb::Delete, gs(serverId, u"/schedules/"_s + num(scheduleId)));
}

QCoro::Task<bool> Tavrel::createGameServerScheduleTask(QString serverId, qint64 scheduleId, QString action,
                                                       QString payload, qint64 timeOffset)
{
    Form form{{u"action"_s, action}, {u"payload"_s, payload}};
    // The offset goes in as a number through addNumber, while action and payload are text.
    form.addNumber(u"time_offset"_s, timeOffset);
    co_return co_await _guardedWrite(
        Verb::Post, gs(serverId, u"/schedules/"_s + num(scheduleId) + u"/tasks"_s), form);
}

QCoro::Task<bool> Tavrel::deleteGameServerScheduleTask(QString serverId, qint64 scheduleId, qint64 taskId)
{
    co_return co_await _guardedWrite(
        Verb::Delete,
        gs(serverId, u"/schedules/"_s + num(scheduleId) + u"/tasks/"_s + num(taskId)));
}

// ---------------------------------------------------------------------------
// Reinstallation

QCoro::Task<std::optional<Json>> Tavrel::getGameServerReinstallOptions(QString serverId)
{
    // Any reply data that is not an object gives none.
    co_return objectOf(co_await _guardedRead(Message::textOnly, Verb::Get, gs(serverId, u"/reinstall"_s)));
}

QCoro::Task<bool> Tavrel::reinstallGameServer(QString serverId, api::Form::Entries environment)
{
    Form form;
    // The environment entries go into the form under "environment" through addMap.
    form.addMap(u"environment"_s, environment);
    co_return co_await _guardedWrite(Verb::Post, gs(serverId, u"/reinstall"_s), form);
}
