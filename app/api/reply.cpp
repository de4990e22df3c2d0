#include "reply.h"

#include <QElapsedTimer>
#include <QLocale>
#include <QRegularExpression>
#include <QStringDecoder>

#include <cmath>
#include <cstring>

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

    // Texts cut out of the reply before the parse, each standing there as
    // "": by their place among all texts (keys included) and their text.
    const std::vector<std::size_t> *cutAt = nullptr;
    std::vector<std::string> *cutTexts = nullptr;

    bool null() { return put(nullptr); }
    bool boolean(bool value) { return put(value); }
    bool number_integer(number_integer_t value) { return put(value); }
    bool number_unsigned(number_unsigned_t value) { return put(value); }
    bool number_float(number_float_t value, const string_t &) { return put(value); }
    bool string(string_t &value) { return put(std::move(restore(value))); }
    bool binary(binary_t &value) { return put(Json::binary(std::move(value))); }

    bool start_object(std::size_t) { return open(Json::object()); }
    bool start_array(std::size_t) { return open(Json::array()); }
    bool end_object() { return close(); }
    bool end_array() { return close(); }

    bool key(string_t &name)
    {
        restore(name);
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
    string_t &restore(string_t &text)
    {
        if (cutAt && m_nextCut < cutAt->size() && (*cutAt)[m_nextCut] == m_texts)
            text = std::move((*cutTexts)[m_nextCut++]);
        ++m_texts;
        return text;
    }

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
    std::size_t m_texts = 0;
    std::size_t m_nextCut = 0;
};

// True when bodyText would decode the body as UTF-8 and the bytes would come
// back unchanged: valid UTF-8 without a byte order mark for the decoder to drop.
bool readsAsUtf8(const HttpResponse &response)
{
    const QByteArray charset = charsetOf(response.contentType).toLower();
    const bool utf8 = charset.isEmpty()
        ? response.contentType.split(';').value(0).trimmed().toLower() == "application/json"
        : charset == "utf-8";
    return utf8 && !response.body.startsWith("\xEF\xBB\xBF");
}

bool isValidUtf8Json(const HttpResponse &response)
{
    return readsAsUtf8(response) && QUtf8StringView(response.body).isValidUtf8();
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

namespace {

// The reply of a parsed body.
ApiReply replyOf(int status, Json parsed)
{
    ApiReply reply;
    reply.status = status;
    if (!parsed.is_object())
        return reply;
    reply.decoded = true;
    if (auto it = parsed.find("state"); it != parsed.end() && it->is_string())
        reply.state = toQString(it->get<std::string>());
    if (auto it = parsed.find("message"); it != parsed.end() && it->is_string())
        reply.message = toQString(it->get<std::string>());
    else if (it != parsed.end() && !it->is_null())
        reply.messageIsText = false;
    if (auto it = parsed.find("data"); it != parsed.end()) {
        // A success is read from data alone: no second copy of it (a
        // file's content) stays in the whole object.
        if (reply.writeSucceeded())
            reply.data = std::move(*it);
        else
            reply.data = *it;
    }
    reply.json = std::move(parsed);
    return reply;
}

// A text this long is decoded on its own, piece by piece.
constexpr qsizetype kLongText = 64 * 1024;
// What one slice of each phase takes on.
constexpr qsizetype kCheckSlice = 4 * 1024 * 1024;
constexpr qsizetype kScanSlice = 4 * 1024 * 1024;
constexpr qsizetype kTextPiece = 256 * 1024;
// At most this much of the body is taken on in one step, however quick.
constexpr qsizetype kStepBytes = 4 * 1024 * 1024;

bool isHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// Backslashes right before at, down to from.
qsizetype slashesBefore(const char *data, qsizetype from, qsizetype at)
{
    qsizetype n = 0;
    while (at - 1 - n >= from && data[at - 1 - n] == '\\')
        ++n;
    return n;
}

// Where a piece of the text between from and to may end at or after target:
// never inside an escape, between the two escapes of a surrogate pair or
// inside a UTF-8 sequence.
qsizetype pieceEnd(const char *data, qsizetype from, qsizetype target, qsizetype to)
{
    qsizetype p = target;
    while (p < to) {
        const void *found = std::memchr(data + p, '\\', size_t(to - p));
        const qsizetype slash = found ? static_cast<const char *>(found) - data : to;
        if (slash - p >= 6) {
            // No escape reaches past p + 6: a character boundary after it.
            qsizetype cut = p + 6;
            while (cut < slash && (uchar(data[cut]) & 0xC0) == 0x80)
                ++cut;
            return cut;
        }
        if (slash == to)
            return to;
        // Before an escape, unless it is the second half of a pair.
        const bool starts = slashesBefore(data, from, slash) % 2 == 0;
        const bool secondHalf = slash - 6 >= from && data[slash - 6] == '\\' && data[slash - 5] == 'u'
            && (data[slash - 4] == 'd' || data[slash - 4] == 'D') && std::strchr("89abAB", data[slash - 3])
            && isHex(data[slash - 2]) && isHex(data[slash - 1]) && slashesBefore(data, from, slash - 6) % 2 == 0;
        if (starts && !secondHalf)
            return slash;
        p = slash + 1;
    }
    return to;
}

} // namespace

ApiReply decodeReply(const HttpResponse &response)
{
    if (response.transportFailure())
        return replyOf(response.status, nullptr);
    // A UTF-8 body is parsed as it came: the round trip through text gives the same bytes.
    Json parsed = isValidUtf8Json(response) ? parseJson(response.body)
                                            : parseJson(bodyText(response.body, response.contentType));
    return replyOf(response.status, std::move(parsed));
}

ReplyDecoder::ReplyDecoder(HttpResponse response) : m_response(std::move(response)) {}

bool ReplyDecoder::step(qint64 budgetNs)
{
    QElapsedTimer clock;
    clock.start();
    m_stepBytes = 0;
    do {
        switch (m_phase) {
        case Phase::check:
            if (!checkSlice()) {
                // Not UTF-8 as it came: decoded as text, at once.
                m_reply = decodeReply(m_response);
                m_phase = Phase::done;
            }
            break;
        case Phase::scan:
            scanSlice();
            break;
        case Phase::texts:
            if (!textSlice()) {
                m_reply = replyOf(m_response.status, nullptr);
                m_phase = Phase::done;
            }
            break;
        case Phase::parse: {
            if (m_stepBytes > 0)
                return false; // the parse, and the copies it makes, take a step of their own
            const QByteArray &body = m_response.body;
            if (m_long.empty()) {
                finish(parseJson(body));
                break;
            }
            // The reply without its long texts, each standing as "".
            QByteArray rest;
            qsizetype cut = 0;
            for (const LongText &text : m_long)
                cut += text.to - text.from;
            rest.reserve(body.size() - cut);
            qsizetype at = 0;
            std::vector<std::size_t> ordinals;
            for (const LongText &text : m_long) {
                rest.append(body.constData() + at, text.from - at);
                at = text.to;
                ordinals.push_back(text.ordinal);
            }
            rest.append(body.constData() + at, body.size() - at);
            OrderedBuilder builder;
            builder.cutAt = &ordinals;
            builder.cutTexts = &m_decoded;
            Json parsed = Json::sax_parse(rest.constBegin(), rest.constEnd(), &builder) ? std::move(builder.root)
                                                                                       : Json(nullptr);
            finish(std::move(parsed));
            break;
        }
        case Phase::done:
            return true;
        }
    } while (clock.nsecsElapsed() < budgetNs && m_stepBytes < kStepBytes);
    return m_phase == Phase::done;
}

ApiReply ReplyDecoder::take()
{
    return std::move(m_reply);
}

void ReplyDecoder::finish(Json parsed)
{
    m_reply = replyOf(m_response.status, std::move(parsed));
    m_decoded.clear();
    m_response.body.clear();
    m_phase = Phase::done;
}

// Checks a slice for valid UTF-8; false when the body must go as text.
bool ReplyDecoder::checkSlice()
{
    if (m_response.transportFailure()) {
        m_reply = replyOf(m_response.status, nullptr);
        m_phase = Phase::done;
        return true;
    }
    const QByteArray &body = m_response.body;
    if (m_at == 0 && !readsAsUtf8(m_response))
        return false; // another charset, or a byte order mark
    qsizetype end = std::min(body.size(), m_at + kCheckSlice);
    // Not inside a sequence: it is checked whole in the next slice.
    for (int back = 0; end < body.size() && (uchar(body.at(end)) & 0xC0) == 0x80; ++back, --end)
        if (back == 3)
            return false;
    if (!QUtf8StringView(body.constData() + m_at, end - m_at).isValidUtf8())
        return false;
    m_stepBytes += end - m_at;
    m_at = end;
    if (m_at == body.size()) {
        m_phase = Phase::scan;
        m_at = 0;
    }
    return true;
}

// Finds the reply's texts and notes the long ones.
bool ReplyDecoder::scanSlice()
{
    const QByteArray &body = m_response.body;
    const char *data = body.constData();
    const qsizetype size = body.size();
    const qsizetype limit = m_at + kScanSlice;
    const qsizetype start = m_at;
    while (m_at < size && m_at < limit) {
        const void *found = std::memchr(data + m_at, '"', size_t(size - m_at));
        if (!found) {
            m_at = size;
            break;
        }
        const qsizetype quote = static_cast<const char *>(found) - data;
        if (!m_inText) {
            m_inText = true;
            m_textFrom = quote + 1;
        } else if (slashesBefore(data, m_textFrom, quote) % 2 == 0) {
            if (quote - m_textFrom >= kLongText)
                m_long.push_back({m_ordinal, m_textFrom, quote});
            ++m_ordinal;
            m_inText = false;
        }
        m_at = quote + 1;
    }
    m_stepBytes += m_at - start;
    if (m_at < size)
        return true;
    if (m_inText)
        m_long.clear(); // a text that never ends: the parse says what is wrong
    m_decoded.resize(m_long.size());
    m_phase = m_long.empty() ? Phase::parse : Phase::texts;
    if (!m_long.empty()) {
        m_at = m_long.front().from;
        m_decoded.front().reserve(size_t(m_long.front().to - m_long.front().from));
    }
    return true;
}

// Decodes one piece of the long text under way, as JSON decodes a text;
// false when it is no valid text.
bool ReplyDecoder::textSlice()
{
    const LongText &text = m_long[m_current];
    const char *data = m_response.body.constData();
    const qsizetype end = text.to - m_at > kTextPiece ? pieceEnd(data, text.from, m_at + kTextPiece, text.to) : text.to;
    m_piece.assign(1, '"');
    m_piece.append(data + m_at, size_t(end - m_at));
    m_piece += '"';
    OrderedBuilder builder;
    if (!Json::sax_parse(m_piece.cbegin(), m_piece.cend(), &builder) || !builder.root.is_string())
        return false;
    m_decoded[m_current] += builder.root.get_ref<const std::string &>();
    m_stepBytes += end - m_at;
    m_at = end;
    if (m_at == text.to && ++m_current < m_long.size()) {
        m_at = m_long[m_current].from;
        m_decoded[m_current].reserve(size_t(m_long[m_current].to - m_at));
    } else if (m_at == text.to) {
        m_phase = Phase::parse;
    }
    return true;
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

const Json *fieldOf(const Json &object, const char *key)
{
    if (!object.is_object())
        return nullptr;
    const auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return nullptr;
    return &*it;
}

const Json *attributeOf(const Json &element, const char *key)
{
    if (!element.is_object())
        return nullptr;
    const auto attributes = element.find("attributes");
    if (attributes != element.end() && attributes->is_object())
        return fieldOf(*attributes, key);
    return fieldOf(element, key);
}

QString fieldTextOf(const Json *value, const QString &fallback)
{
    return value ? textOf(*value) : fallback;
}

std::optional<double> numberOf(const Json *value)
{
    return value ? numberOf(*value) : std::nullopt;
}

std::optional<qint64> positiveIdOf(const Json *value)
{
    if (!value)
        return std::nullopt;
    qint64 id = 0;
    if (value->is_number_integer()) {
        id = value->get<qint64>();
    } else if (value->is_string()) {
        const QString text = toQString(value->get<std::string>());
        for (const QChar ch : text)
            if (!ch.isDigit() || ch.unicode() > 127)
                return std::nullopt;
        bool ok = false;
        id = text.toLongLong(&ok);
        if (!ok)
            return std::nullopt;
    } else {
        return std::nullopt;
    }
    if (id <= 0)
        return std::nullopt;
    return id;
}

bool isTrue(const Json *value)
{
    if (!value)
        return false;
    if (value->is_boolean())
        return value->get<bool>();
    return value->is_number_integer() && value->get<qint64>() == 1;
}

namespace {

// A number without a trailing ".0", never an exponent.
QString wholeOrShortest(double value)
{
    if (!std::isfinite(value))
        return QString::number(value);
    if (value == std::trunc(value) && std::fabs(value) < 1e15)
        return QString::number(static_cast<long long>(value));
    return QString::number(value, 'f', QLocale::FloatingPointShortest);
}

} // namespace

QString shownTextOf(const Json &value)
{
    switch (value.type()) {
    case Json::value_t::null:
    case Json::value_t::discarded: return QString("");
    case Json::value_t::string: return QString::fromStdString(value.get<std::string>());
    case Json::value_t::boolean: return value.get<bool>() ? QStringLiteral("true") : QStringLiteral("false");
    case Json::value_t::number_integer: return QString::number(value.get<long long>());
    case Json::value_t::number_unsigned: return QString::number(value.get<unsigned long long>());
    case Json::value_t::number_float: return wholeOrShortest(value.get<double>());
    default: return QString::fromStdString(value.dump());
    }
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
