#pragma once
// Decoding backend replies: the body in its charset, JSON in key order, and
// the error texts.

#include "http.h"

#include <QString>

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <vector>

namespace api {

using Json = nlohmann::ordered_json;

struct ApiReply {
    int status = 0;        // HTTP status; 0 = transport failure
    bool decoded = false;  // the body was a JSON object
    Json json;             // the whole object (null when not decoded); a success keeps its data in data only
    QString state;         // "" when absent or not a text
    Json data;             // null when absent
    std::optional<QString> message; // none when absent or not a text
    // False when message is there (not null) but no text.
    bool messageIsText = true;

    bool success() const { return decoded && state == QLatin1String("success"); }
    // The success of a call that demands a text message (a write, a read
    // that reports the reply's text, any call of the server areas): a
    // message of another kind makes the reply a broken one, whatever its state.
    bool writeSucceeded() const { return success() && messageIsText; }
    // Transport failure, or a body that is not a JSON object.
    bool broken() const { return !decoded; }
};

// The body as text: in the charset its content type names; application/json
// without one as UTF-8, anything else without one as Latin-1.
QString bodyText(const QByteArray &body, const QByteArray &contentType);

// Decodes a response into a reply (never throws).
ApiReply decodeReply(const HttpResponse &response);

// A reply this large is decoded in steps (ReplyDecoder) by the request
// template, so the event loop runs between them.
inline constexpr qsizetype kSteppedReplyBytes = 1024 * 1024;

// Decodes a reply in steps that each take about the time they are given,
// to the same result as decodeReply. Long texts in the reply (a file's
// content) are decoded piece by piece, the rest of the reply at once. A body
// that is not valid UTF-8 is decoded at once, as decodeReply does.
class ReplyDecoder {
public:
    explicit ReplyDecoder(HttpResponse response);
    ReplyDecoder(const ReplyDecoder &) = delete;
    ReplyDecoder &operator=(const ReplyDecoder &) = delete;
    // Works for about budgetNs (at least one piece); true when done.
    bool step(qint64 budgetNs);
    // The reply, once step() answered true.
    ApiReply take();

private:
    struct LongText {
        std::size_t ordinal; // among all texts of the reply, keys included
        qsizetype from;      // its first byte after the opening quote
        qsizetype to;        // its closing quote
    };
    enum class Phase { check, scan, texts, parse, done };
    bool checkSlice();
    bool scanSlice();
    bool textSlice();
    void finish(Json parsed);

    HttpResponse m_response;
    Phase m_phase = Phase::check;
    qsizetype m_at = 0;
    qsizetype m_stepBytes = 0; // taken on in this step
    bool m_inText = false;
    qsizetype m_textFrom = 0;
    std::size_t m_ordinal = 0;
    std::vector<LongText> m_long;
    std::vector<std::string> m_decoded; // one per long text, in order
    std::size_t m_current = 0;          // the long text being decoded
    std::string m_piece;
    ApiReply m_reply;
};

// Deeper nesting than this is refused as a decoding failure.
inline constexpr std::size_t kMaxJsonDepth = 256;

// Parses text as JSON, keeping key order, in linear time also for objects
// with many keys; null on any failure.
Json parseJson(const QString &text);
Json parseJson(const QByteArray &utf8);

// The text form of a JSON value: texts unchanged, integers without ".0",
// other numbers as written ("12.5"), true/false, null as "null", lists and
// objects as JSON.
QString textOf(const Json &value);
// The member's text form; fallback when the member is absent or null.
QString textOf(const Json &object, const char *key, const QString &fallback = QString());
// The member's text form, none when absent or null.
std::optional<QString> optionalTextOf(const Json &object, const char *key);
// A whole number as it stands; none for other kinds and for integers beyond
// 64 bits (never wrapped).
std::optional<qint64> wholeNumber(const Json &value);

// Numbers read from replies stay within this magnitude: whole numbers up to
// it are exact in a double, and no figure prints with more than 16 digits.
inline constexpr double kMaxFigure = 9007199254740992.0; // 2^53
// Amounts of money stay within this many euros, so their cents are exact
// and cent arithmetic on them cannot overflow.
inline constexpr double kMaxAmount = kMaxFigure / 100;

// A text read as a decimal number with a decimal point (blanks around it
// allowed); none when it does not parse, is not finite or is beyond
// kMaxFigure: "nan", "inf", "1e400" and "12,5" never count.
std::optional<double> decimalOf(const QString &text);
// A JSON number as it stands, or a text read as by decimalOf; none for
// every other kind (null, true, lists, objects) and out of range.
std::optional<double> numberOf(const Json &value);
// An amount of money in a text, read as by decimalOf but within kMaxAmount.
std::optional<double> amountOf(const QString &text);
// An amount of money from a JSON number or its text, within kMaxAmount.
std::optional<double> amountOf(const Json &value);
// A whole number used as an id or a count: a JSON integer, or a text that
// holds nothing but one ("12", "-3"); none for "12.0", "9x", "", 12.0,
// null, other kinds and beyond 64 bits.
std::optional<qint64> integerOf(const Json &value);
// The member's integerOf; none when absent.
std::optional<qint64> integerOf(const Json &object, const char *key);
// A text that holds nothing but a whole number, blanks around it allowed.
std::optional<qint64> integerOfText(const QString &text);

// Members read with null as absent, for the screens: a member that is
// null, or an element that is no map, gives nothing.
const Json *fieldOf(const Json &object, const char *key);
// The member from the element's "attributes" when that is a map, else from
// the element itself; null absent.
const Json *attributeOf(const Json &element, const char *key);
// The text form (textOf) of a member found as above; fallback when absent.
QString fieldTextOf(const Json *value, const QString &fallback = QString());
// numberOf of a member found as above; none when absent.
std::optional<double> numberOf(const Json *value);
// A positive whole id: a JSON integer or a text of ASCII digits; none otherwise.
std::optional<qint64> positiveIdOf(const Json *value);
// A JSON true or the number 1.
bool isTrue(const Json *value);
// The text a screen shows for a value: as textOf, but null (and discarded)
// shows as nothing and a whole float without ".0".
QString shownTextOf(const Json &value);

QString toQString(const std::string &utf8);
std::string toStd(const QString &text);

} // namespace api

// The error text of a failed reply: the first message of the first non-empty
// list among the values of data (in the reply's order), else message.
std::optional<QString> _errorMessage(const api::ApiReply &reply);
std::optional<QString> _errorMessage(const api::Json &decoded);
// 403 with data.reason "email_unverified".
bool _isEmailUnverifiedError(const api::ApiReply &reply);
