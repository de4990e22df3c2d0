#include "reply.h"

#include <QRegularExpression>
#include <QStringDecoder>

#include <cmath>

#include <cstdint>
#include <limits>
#include <string>
#include <unordered_map>
#include <vector>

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

// Builds the order-keeping document from the parser's events. The type's own
// parse looks every key up in the object so far (quadratic for wide objects);
// here each open object keeps a hash index of its keys until it closes, so a
// reply with many keys parses in linear time. A repeated key keeps its first
// place and takes the last value, as the type's own parse does. Nesting
// deeper than kMaxJsonDepth fails the parse: copying such a document would
// recurse once per level and overflow the stack.
class OrderedBuilder {
public:
    using number_integer_t = Json::number_integer_t;
    using number_unsigned_t = Json::number_unsigned_t;
    using number_float_t = Json::number_float_t;
    using string_t = Json::string_t;
    using binary_t = Json::binary_t;

    Json root;

    bool null() { return put(nullptr); }
    bool boolean(bool value) { return put(value); }
    bool number_integer(number_integer_t value) { return put(value); }
    bool number_unsigned(number_unsigned_t value) { return put(value); }
    bool number_float(number_float_t value, const string_t &) { return put(value); }
    bool string(string_t &value) { return put(std::move(value)); }
    bool binary(binary_t &value) { return put(Json::binary(std::move(value))); }

    bool start_object(std::size_t) { return open(Json::object()); }
    bool start_array(std::size_t) { return open(Json::array()); }
    bool end_object() { return close(); }
    bool end_array() { return close(); }

    bool key(string_t &name)
    {
        Frame &frame = m_open.back();
        auto &members = frame.value->get_ref<Json::object_t &>();
        const auto [it, fresh] = frame.index.try_emplace(name, members.size());
        if (fresh)
            members.emplace_back(std::move(name), nullptr);
        m_slot = &(members.begin() + std::ptrdiff_t(it->second))->second;
        return true;
    }

    bool parse_error(std::size_t, const std::string &, const nlohmann::detail::exception &) { return false; }

private:
    struct Frame {
        Json *value;
        std::unordered_map<std::string, std::size_t> index; // objects only
    };

    // Where the next value goes: the root, the end of the open array, or the
    // member whose key came last.
    Json *place(Json &&value)
    {
        if (m_open.empty()) {
            root = std::move(value);
            return &root;
        }
        Json *top = m_open.back().value;
        if (top->is_array()) {
            auto &items = top->get_ref<Json::array_t &>();
            items.push_back(std::move(value));
            return &items.back();
        }
        *m_slot = std::move(value);
        return m_slot;
    }
    bool put(Json &&value)
    {
        place(std::move(value));
        return true;
    }
    bool open(Json &&container)
    {
        if (m_open.size() >= kMaxJsonDepth)
            return false;
        m_open.push_back({place(std::move(container)), {}});
        return true;
    }
    bool close()
    {
        m_open.pop_back();
        return true;
    }

    std::vector<Frame> m_open;
    Json *m_slot = nullptr;
};

// True when bodyText would decode the body as UTF-8 and the bytes would come
// back unchanged: valid UTF-8 without a byte order mark for the decoder to drop.
bool isValidUtf8Json(const HttpResponse &response)
{
    const QByteArray charset = charsetOf(response.contentType).toLower();
    const bool utf8 = charset.isEmpty()
        ? response.contentType.split(';').value(0).trimmed().toLower() == "application/json"
        : charset == "utf-8";
    return utf8 && !response.body.startsWith("\xEF\xBB\xBF") && QUtf8StringView(response.body).isValidUtf8();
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
    OrderedBuilder builder;
    if (!Json::sax_parse(utf8.constBegin(), utf8.constEnd(), &builder))
        return nullptr;
    return std::move(builder.root);
}

Json parseJson(const QString &text) { return parseJson(text.toUtf8()); }

ApiReply decodeReply(const HttpResponse &response)
{
    ApiReply reply;
    reply.status = response.status;
    if (response.transportFailure())
        return reply;
    // A UTF-8 body is parsed as it came: the round trip through text gives the same bytes.
    Json parsed = isValidUtf8Json(response) ? parseJson(response.body)
                                            : parseJson(bodyText(response.body, response.contentType));
    if (!parsed.is_object())
        return reply;
    reply.decoded = true;
    if (auto it = parsed.find("state"); it != parsed.end() && it->is_string())
        reply.state = toQString(it->get<std::string>());
    if (auto it = parsed.find("data"); it != parsed.end())
        reply.data = *it;
    if (auto it = parsed.find("message"); it != parsed.end() && it->is_string())
        reply.message = toQString(it->get<std::string>());
    else if (it != parsed.end() && !it->is_null())
        reply.messageIsText = false;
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

std::optional<qint64> wholeNumber(const Json &value)
{
    if (value.is_number_unsigned()) {
        const auto n = value.get<std::uint64_t>();
        if (n > std::uint64_t(std::numeric_limits<qint64>::max()))
            return std::nullopt;
        return qint64(n);
    }
    if (value.is_number_integer())
        return value.get<std::int64_t>();
    return std::nullopt;
}

std::optional<double> decimalOf(const QString &text)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value) || std::fabs(value) > kMaxFigure)
        return std::nullopt;
    return value;
}

std::optional<double> numberOf(const Json &value)
{
    if (value.is_string())
        return decimalOf(toQString(value.get<std::string>()));
    if (!value.is_number())
        return std::nullopt;
    const double n = value.get<double>();
    if (!std::isfinite(n) || std::fabs(n) > kMaxFigure)
        return std::nullopt;
    return n;
}

std::optional<double> amountOf(const QString &text)
{
    const std::optional<double> value = decimalOf(text);
    if (!value || std::fabs(*value) > kMaxAmount)
        return std::nullopt;
    return value;
}

std::optional<double> amountOf(const Json &value)
{
    const std::optional<double> n = numberOf(value);
    if (!n || std::fabs(*n) > kMaxAmount)
        return std::nullopt;
    return n;
}

std::optional<qint64> integerOf(const Json &value)
{
    if (value.is_number_integer())
        return wholeNumber(value);
    if (!value.is_string())
        return std::nullopt;
    return integerOfText(toQString(value.get<std::string>()));
}

std::optional<qint64> integerOfText(const QString &text)
{
    // Digits only, with an optional sign: no point, exponent or letters.
    static const QRegularExpression digits(QStringLiteral("^[+-]?[0-9]+\\z"));
    const QString t = text.trimmed();
    if (!digits.match(t).hasMatch())
        return std::nullopt;
    bool ok = false;
    const qint64 n = t.toLongLong(&ok);
    return ok ? std::optional<qint64>(n) : std::nullopt;
}

std::optional<qint64> integerOf(const Json &object, const char *key)
{
    if (!object.is_object())
        return std::nullopt;
    auto it = object.find(key);
    if (it == object.end())
        return std::nullopt;
    return integerOf(*it);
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
