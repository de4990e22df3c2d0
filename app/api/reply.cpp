#include "reply.h"

#include <QStringDecoder>

namespace api {

namespace {

QByteArray charsetOf(const QByteArray &contentType)
{
    const QList<QByteArray> params = contentType.split(';');
    for (qsizetype i = 1; i < params.size(); ++i) {
        const QByteArray p = params.at(i).trimmed();
        if (p.toLower().startsWith("charset=")) {
            QByteArray value = p.mid(8).trimmed();
            if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"'))
                value = value.mid(1, value.size() - 2);
            return value;
        }
    }
    return {};
}

} // namespace

QString bodyText(const QByteArray &body, const QByteArray &contentType)
{
    const QByteArray charset = charsetOf(contentType);
    if (charset.isEmpty()) {
        const QByteArray mime = contentType.split(';').value(0).trimmed().toLower();
        if (mime == "application/json")
            return QString::fromUtf8(body);
        return QString::fromLatin1(body);
    }
    QStringDecoder decoder(charset.constData());
    if (!decoder.isValid())
        return QString::fromLatin1(body);
    return decoder.decode(body);
}

Json parseJson(const QByteArray &utf8)
{
    Json parsed = Json::parse(utf8.constBegin(), utf8.constEnd(), nullptr, false);
    if (parsed.is_discarded())
        return nullptr;
    return parsed;
}

Json parseJson(const QString &text) { return parseJson(text.toUtf8()); }

ApiReply decodeReply(const HttpResponse &response)
{
    ApiReply reply;
    reply.status = response.status;
    if (response.transportFailure())
        return reply;
    Json parsed = parseJson(bodyText(response.body, response.contentType));
    if (!parsed.is_object())
        return reply;
    reply.decoded = true;
    if (auto it = parsed.find("state"); it != parsed.end() && it->is_string())
        reply.state = toQString(it->get<std::string>());
    if (auto it = parsed.find("data"); it != parsed.end())
        reply.data = *it;
    if (auto it = parsed.find("message"); it != parsed.end() && it->is_string())
        reply.message = toQString(it->get<std::string>());
    reply.json = std::move(parsed);
    return reply;
}

QString toQString(const std::string &utf8) { return QString::fromUtf8(utf8.data(), qsizetype(utf8.size())); }
std::string toStd(const QString &text) { return text.toStdString(); }

QString textOf(const Json &value)
{
    if (value.is_string())
        return toQString(value.get<std::string>());
    return toQString(value.dump());
}

QString textOf(const Json &object, const char *key, const QString &fallback)
{
    if (!object.is_object())
        return fallback;
    auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return fallback;
    return textOf(*it);
}

std::optional<QString> optionalTextOf(const Json &object, const char *key)
{
    if (!object.is_object())
        return std::nullopt;
    auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return std::nullopt;
    return textOf(*it);
}

} // namespace api

std::optional<QString> _errorMessage(const api::Json &decoded)
{
    if (!decoded.is_object())
        return std::nullopt;
    if (auto data = decoded.find("data"); data != decoded.end() && data->is_object()) {
        for (const auto &[key, value] : data->items()) {
            if (value.is_array() && !value.empty())
                return api::textOf(value.front());
        }
    }
    if (auto message = decoded.find("message"); message != decoded.end() && message->is_string())
        return api::toQString(message->get<std::string>());
    return std::nullopt;
}

std::optional<QString> _errorMessage(const api::ApiReply &reply) { return _errorMessage(reply.json); }

bool _isEmailUnverifiedError(const api::ApiReply &reply)
{
    if (reply.status != 403 || !reply.data.is_object())
        return false;
    auto reason = reply.data.find("reason");
    return reason != reply.data.end() && reason->is_string() && reason->get<std::string>() == "email_unverified";
}
