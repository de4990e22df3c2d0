// The request template against a real HTTP server: addresses, headers, form
// and query encoding, reply decoding and the client's cookie and redirect rules.

#include "support/core_fixture.h"
#include "support/test_helpers.h"

#include "api/form.h"
#include "api/reply.h"
#include "tavrel.h"

#include <QTemporaryFile>
#include <QTest>

using api::Form;
using api::Json;
using api::Verb;
using testing::FakeReply;

using Pairs = QList<QPair<QString, QString>>;
// Registering the list type lets it be used with Qt's meta-type system in the comparisons below.
Q_DECLARE_METATYPE(Pairs)

class TestRequestTemplate : public QObject {
    Q_OBJECT

private slots:
    // Only letters, digits and `-._~` stay as they are. A blank becomes `+`, and everything else
    // is percent-escaped byte by byte from UTF-8. For example, "C++" gives one `%2B` per plus, so
    // `C%2B%2B`.
    void formEncoding_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QByteArray>("encoded");
        QTest::newRow("plus") << "C++" << QByteArray("v=C%2B%2B");
        QTest::newRow("ampersand and equals") << "a&b=c" << QByteArray("v=a%26b%3Dc");
        QTest::newRow("blanks") << "zwei Worte " << QByteArray("v=zwei+Worte+");
        QTest::newRow("umlauts") << "Grüße" << QByteArray("v=Gr%C3%BC%C3%9Fe");
        QTest::newRow("unreserved kept") << "a-b.c_d~e" << QByteArray("v=a-b.c_d~e");
        QTest::newRow("slash and percent") << "50%/x" << QByteArray("v=50%25%2Fx");
        // An empty value still yields the key with `=`.
        QTest::newRow("empty") << "" << QByteArray("v=");
    }
    void formEncoding()
    {
        QFETCH(QString, value);
        QFETCH(QByteArray, encoded);
        // This checks the encoder alone first. The request below then checks the same bytes on the
        // wire.
        QCOMPARE((Form{{"v", value}}.encode()), encoded);

        // ... and the server reads back exactly what was given.
        testing::CoreFixture f;
        f.signIn();
        f.backend.on("POST", "echo", FakeReply::success());
        auto reply = testing::runTask(f.tavrel->request(Verb::Post, "echo", Form{{"v", value}}));
        QVERIFY(reply && reply->success());
        const auto req = f.backend.last("POST", "echo");
        // The form body is labelled with an explicit UTF-8 charset, and the server's own decoding
        // must return the original value unchanged.
        QCOMPARE(req.header("Content-Type"), QStringLiteral("application/x-www-form-urlencoded; charset=utf-8"));
        QCOMPARE(req.body, encoded);
        QCOMPARE(req.formValue("v"), value);
    }

    // Lists become `name[index]` pairs and maps become `name[key]` pairs, both in insertion order.
    // Z_KEY stays ahead of A_KEY because nothing is sorted. Values are encoded per pair, so the
    // `&` in "x&y" arrives intact.
    void listsAndMapsKeepTheirOrder()
    {
        testing::CoreFixture f;
        f.signIn();
        f.backend.on("DELETE", "files/bulk", FakeReply::success());
        Form form;
        form.add("directory", "/home")
            .addList("names", {"b.txt", "a b.txt"})
            .addMap("environment", {{"Z_KEY", "1"}, {"A_KEY", "x&y"}});
        auto reply = testing::runTask(f.tavrel->request(Verb::Delete, "files/bulk", form));
        QVERIFY(reply && reply->success());
        const auto req = f.backend.last("DELETE", "files/bulk");
        const Pairs expected{{"directory", "/home"},
                             {"names[0]", "b.txt"},
                             {"names[1]", "a b.txt"},
                             {"environment[Z_KEY]", "1"},
                             {"environment[A_KEY]", "x&y"}};
        QCOMPARE(req.form, expected);
    }

    void queryValuesAreFormEncoded()
    {
        testing::CoreFixture f;
        f.signIn();
        f.backend.on("GET", "files", FakeReply::success());
        // A Form passed as the fourth argument goes into the URL rather than the body.
        auto reply = testing::runTask(
            f.tavrel->request(Verb::Get, "files", {}, Form{{"directory", "/my dir/ä"}, {"page", "2"}}));
        QVERIFY(reply && reply->success());
        const auto req = f.backend.last("GET", "files");
        // In the query, `/` becomes `%2F`, a blank becomes `+` and ä becomes its UTF-8 escapes.
        // The request carries no body and no Content-Type.
        QCOMPARE(req.rawQuery, QStringLiteral("directory=%2Fmy+dir%2F%C3%A4&page=2"));
        QCOMPARE(req.queryValue("directory"), QStringLiteral("/my dir/ä"));
        QVERIFY(req.body.isEmpty());
        QVERIFY(!req.hasHeader("Content-Type"));
    }

    // api::seg escapes an id so it stays a single path segment: `/`, `?`, `#` and `=` are escaped.
    // An empty rawPath means the request must fail locally as broken, with nothing reaching the
    // backend.
    void idsStayOnePathSegment_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("rawPath");
        QTest::newRow("plain") << "12" << "products/kvm/12/power";
        QTest::newRow("slash") << "1/../../admin" << "products/kvm/1%2F..%2F..%2Fadmin/power";
        QTest::newRow("question mark") << "1?x=1" << "products/kvm/1%3Fx%3D1/power";
        QTest::newRow("hash") << "1#frag" << "products/kvm/1%23frag/power";
        QTest::newRow("dots") << ".." << ""; // would be resolved away: nothing is sent
        QTest::newRow("dot") << "." << "";
        QTest::newRow("dots inside") << "a..b" << "products/kvm/a..b/power";
        // The network layer drops two-character segments that begin with a
        // dot; longer ones go out as they are.
        QTest::newRow("dot and one") << ".x" << "";
        // `%` itself is escaped, so "%2Ex" arrives as `%252Ex` and the server never reads it as a
        // dot.
        QTest::newRow("encoded dot and one") << "%2Ex" << "products/kvm/%252Ex/power";
        QTest::newRow("dot and two") << ".x.y" << "products/kvm/.x.y/power";
        QTest::newRow("three dots") << "..." << "products/kvm/.../power";
        // With the slash escaped, "../a" is one segment that merely contains dots, so it is sent.
        QTest::newRow("dots and a slash") << "../a" << "products/kvm/..%2Fa/power";
    }
    void idsStayOnePathSegment()
    {
        QFETCH(QString, id);
        QFETCH(QString, rawPath);
        testing::CoreFixture f;
        f.signIn();
        auto reply = testing::runTask(
            f.tavrel->request(Verb::Post, "products/kvm/" + api::seg(id) + "/power", Form{{"action", "start"}}));
        QVERIFY(reply);
        // Ids that would be resolved away give a broken reply before any request is made.
        if (rawPath.isEmpty()) {
            QVERIFY(reply->broken());
            QCOMPARE(f.backend.count(), 0);
            return;
        }
        QCOMPARE(f.backend.count(), 1);
        QCOMPARE(f.backend.last().rawPath, rawPath);
        // The decoded path equals the raw id. The empty query shows that the "1?x=1" row leaked
        // nothing into the query string.
        QCOMPARE(f.backend.last().path, "products/kvm/" + id + "/power");
        QVERIFY(f.backend.last().rawQuery.isEmpty());
    }

    void headersAndBodies()
    {
        testing::CoreFixture f;
        // The token given to signIn is the one expected in the Bearer header below.
        f.signIn("tok-1");
        f.backend.on("POST", "x", FakeReply::success());
        f.backend.on("PATCH", "x", FakeReply::success());
        f.backend.on("GET", "x", FakeReply::success());

        QVERIFY(testing::runTask(f.tavrel->request(Verb::Post, "x"))->success());
        auto post = f.backend.last("POST", "x");
        QCOMPARE(post.header("Authorization"), QStringLiteral("Bearer tok-1"));
        QVERIFY(!post.hasHeader("Accept"));
        QVERIFY(!post.hasHeader("Cookie"));
        // With no fields, a POST carries neither a body nor a Content-Type.
        QVERIFY(post.body.isEmpty()); // a POST without fields carries no body
        QVERIFY(!post.hasHeader("Content-Type"));

        QVERIFY(testing::runTask(f.tavrel->request(Verb::Patch, "x", Form{{"a", "1"}}))->success());
        QCOMPARE(f.backend.last("PATCH", "x").formValue("a"), QStringLiteral("1"));

        // A false fifth argument leaves out the Authorization header.
        QVERIFY(testing::runTask(f.tavrel->request(Verb::Get, "x", {}, {}, false))->success());
        QVERIFY(!f.backend.last("GET", "x").hasHeader("Authorization"));

        // requestWithToken replaces the stored token for this call only.
        QVERIFY(testing::runTask(f.tavrel->requestWithToken(Verb::Get, "x", "other"))->success());
        QCOMPARE(f.backend.last("GET", "x").header("Authorization"), QStringLiteral("Bearer other"));
    }

    // Without a charset, JSON is read as UTF-8 and any other type as Latin-1, while a named
    // charset is honoured. success() follows the body's "state" field rather than the HTTP status,
    // so 500 with "success" succeeds and 200 without a state does not. HTML and a top-level list
    // are not decoded.
    void replyDecoding_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("decoded");
        QTest::addColumn<bool>("success");
        QTest::addColumn<QString>("message");
        QTest::newRow("json without charset is utf-8")
            << 200 << QByteArray("application/json") << QByteArray("{\"state\":\"error\",\"message\":\"Grüße\"}")
            << true << false << "Grüße";
        // The literal is split after the escapes because a hex escape would otherwise take the
        // following `e` as one more hex digit.
        QTest::newRow("other type without charset is latin-1")
            << 200 << QByteArray("text/plain") << QByteArray("{\"state\":\"error\",\"message\":\"Gr\xfc\xdf" "e\"}")
            << true << false << "Grüße";
        QTest::newRow("named charset")
            << 200 << QByteArray("application/json; charset=iso-8859-1")
            << QByteArray("{\"state\":\"error\",\"message\":\"\xc4rger\"}") << true << false << "Ärger";
        QTest::newRow("success with an error status")
            << 500 << QByteArray("application/json") << QByteArray("{\"state\":\"success\"}") << true << true << "";
        QTest::newRow("no state with 200")
            << 200 << QByteArray("application/json") << QByteArray("{\"data\":{}}") << true << false << "";
        QTest::newRow("html page") << 502 << QByteArray("text/html")
                                   << QByteArray("<html><body>Bad Gateway</body></html>") << false << false << "";
        QTest::newRow("json list") << 200 << QByteArray("application/json") << QByteArray("[1,2]") << false << false
                                   << "";
    }
    void replyDecoding()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, contentType);
        QFETCH(QByteArray, body);
        QFETCH(bool, decoded);
        QFETCH(bool, success);
        QFETCH(QString, message);
        testing::CoreFixture f;
        f.signIn();
        f.backend.on("GET", "r", FakeReply::raw(body, contentType, status));
        auto reply = testing::runTask(f.tavrel->request(Verb::Get, "r"));
        QVERIFY(reply);
        QCOMPARE(reply->status, status);
        QCOMPARE(reply->decoded, decoded);
        QCOMPARE(reply->success(), success);
        QCOMPARE(reply->message.value_or(QString()), message);
        // An undecoded reply yields no error text at all, not an empty one.
        if (!decoded)
            QVERIFY(!_errorMessage(*reply)); // an HTML page gives no error text
    }

    // A long reply decoded in steps gives what decoding it at once gives,
    // with long texts cut into pieces at every kind of escape, pair and
    // multi-byte character, and with what is no valid JSON refused alike.
    void steppedDecoding_data()
    {
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("inSteps"); // else decoded at once, as text
        // The unit is repeated until the text reaches at least `size`, so it can overshoot by less
        // than one unit, which the reserve covers. For example, unit "abc" with size 4 gives
        // "abcabc", 6 bytes.
        auto longText = [](const QByteArray &unit, qsizetype size) {
            QByteArray out;
            out.reserve(size + unit.size());
            while (out.size() < size)
                out += unit;
            return out;
        };
        const QByteArray json = "application/json";
        const QByteArray log = longText(R"([12:00] Spieler \"Jörg\" betritt C:\\welt \u00e4\ud83d\ude00 😀\t\n)", 1 << 20);
        // This wraps the contents as data.contents in a success envelope with a null message.
        auto reply = [](const QByteArray &contents) {
            return "{\"state\":\"success\",\"data\":{\"contents\":\"" + contents + "\"},\"message\":null}";
        };
        QTest::newRow("file with every escape") << json << reply(log) << true;
        QTest::newRow("escapes only") << json << reply(longText("\\\"\\/\\\\\\b\\f\\r\\u0001\\uD834\\uDD1E", 1 << 20)) << true;
        QTest::newRow("one line, no escape") << json << reply(longText("abcdefghij", 1 << 20)) << true;
        QTest::newRow("three-byte characters") << json << reply(longText("€", 1 << 20)) << true;
        // A long key, a long escaped value and a long two-byte text inside a list test more than
        // one long text per document.
        QTest::newRow("two long texts, a long key")
            << QByteArray("application/json; charset=utf-8")
            << "{\"" + longText("k", 100000) + "\":\"" + longText("v\\n", 300000) + "\",\"state\":\"success\",\"x\":[\""
                   + longText("é", 600000) + "\",1]}" << true;
        QTest::newRow("text as data") << json << "{\"state\":\"success\",\"data\":\"" + longText("a\\nb", 1 << 20) + "\"}" << true;
        QTest::newRow("no long text") << json << "{\"state\":\"success\",\"data\":[" + longText("\"ab\",", 1 << 20) + "1]}" << true;
        // These rows break the JSON only after a long stretch of valid text. Stepping must still
        // start, and then fail exactly as the whole decode fails.
        QTest::newRow("raw line break in a long text") << json << reply(longText("abc", 1 << 20) + "\n" + longText("d", 99)) << true;
        QTest::newRow("lone surrogate in a long text") << json << reply(longText("abc", 1 << 20) + "\\ud83d" + longText("d", 99)) << true;
        QTest::newRow("bad escape in a long text") << json << reply(longText("abc", 1 << 20) + "\\x" + longText("d", 99)) << true;
        QTest::newRow("long text never ends") << json << "{\"state\":\"success\",\"data\":\"" + longText("abc", 1 << 20) << true;
        QTest::newRow("broken after a long text") << json << reply(longText("abc", 1 << 20)) + "," << true;
        // These rows are not stepped: invalid UTF-8, a Latin-1 type and a leading byte order mark
        // each finish in one call, with the same result as the whole decode.
        QTest::newRow("invalid utf-8") << json << reply(longText("ab\xff", 1 << 20)) << false;
        QTest::newRow("latin-1") << QByteArray("text/plain") << reply(longText("Gr\xfc\xdf" "e", 1 << 20)) << false;
        QTest::newRow("byte order mark") << json << "\xEF\xBB\xBF" + reply(longText("abc", 1 << 20)) << false;
        QTest::newRow("a list") << json << "[\"" + longText("abc", 1 << 20) + "\"]" << true;
    }
    void steppedDecoding()
    {
        QFETCH(QByteArray, contentType);
        QFETCH(QByteArray, body);
        QFETCH(bool, inSteps);
        api::HttpResponse response;
        response.status = 200;
        response.contentType = contentType;
        response.body = body;
        // The one-shot decode is the reference that every stepped field must match.
        const api::ApiReply whole = api::decodeReply(response);
        api::ReplyDecoder decoder(response);
        // `steps` starts at 1 because the final call, the one that returns true, also counts. With
        // a budget of 0, each call does one slice of work.
        int steps = 1;
        while (!decoder.step(0))
            ++steps;
        // take() hands over the finished reply once step() has reported completion.
        const api::ApiReply stepped = decoder.take();
        QCOMPARE(stepped.decoded, whole.decoded);
        QCOMPARE(stepped.state, whole.state);
        QCOMPARE(stepped.message, whole.message);
        QCOMPARE(stepped.messageIsText, whole.messageIsText);
        QVERIFY(stepped.data == whole.data);
        QVERIFY(stepped.json == whole.json);
        // More than two calls shows the work really was split, not done at once.
        if (inSteps)
            QVERIFY2(steps > 2, qPrintable(QString::number(steps)));
        else
            QCOMPARE(steps, 1);
    }

    // The document built from the parser's events is the type's own, in
    // linear time; nesting has a bound.
    void jsonDecoding_data()
    {
        QTest::addColumn<QByteArray>("text");
        // 18446744073709551615 is 2^64−1, the largest unsigned 64-bit value. The rows cover
        // scalars, deep nesting, key order and a repeated key, where both parsers must keep the
        // same value.
        QTest::newRow("scalars") << QByteArray(R"([1,-2,18446744073709551615,1.5e3,"ä\u00fc",true,false,null])");
        QTest::newRow("nested") << QByteArray(R"({"a":{"b":[{"c":[]},{}]},"d":[[1],[2,[3]]]})");
        QTest::newRow("order") << QByteArray(R"({"zeta":1,"alpha":{"y":1,"x":2},"mid":3})");
        QTest::newRow("repeated key") << QByteArray(R"({"a":1,"b":2,"a":{"n":3}})");
        // Trailing text and a cut-off document must fail the same way in both parsers.
        QTest::newRow("trailing text") << QByteArray(R"({"a":1} x)");
        QTest::newRow("broken") << QByteArray(R"({"a":)");
        QTest::newRow("empty") << QByteArray();
    }
    void jsonDecoding()
    {
        QFETCH(QByteArray, text);
        // The Json type's own parser runs with no callback and no exceptions, so a failure gives a
        // discarded value instead of throwing.
        const Json own = Json::parse(text.constBegin(), text.constEnd(), nullptr, false);
        const Json ours = api::parseJson(text);
        // Comparing the dumped text checks structure, key order and number types together. A
        // discarded result stands for an empty Json, which is what parseJson yields on failure.
        QCOMPARE(QByteArray::fromStdString(ours.dump()),
                 QByteArray::fromStdString(own.is_discarded() ? Json().dump() : own.dump()));
    }
    void jsonLimits()
    {
        const auto nested = [](int depth) {
            return QByteArray(depth, '[') + QByteArray(depth, ']');
        };
        // Exactly kMaxJsonDepth nested arrays still parse. One level more gives null, as do 70000
        // levels and 70000 unclosed braces.
        QVERIFY(api::parseJson(nested(int(api::kMaxJsonDepth))).is_array());
        QVERIFY(api::parseJson(nested(int(api::kMaxJsonDepth) + 1)).is_null());
        QVERIFY(api::parseJson(nested(70000)).is_null()); // overflowed the stack when copied
        QVERIFY(api::parseJson(QByteArray(70000, '{')).is_null());

        // Many keys: linear, in the server's order.
        QByteArray wide = "{";
        // Keys run from k160000 down to k1, so the parsed order is neither numeric nor lexical. A
        // first key of k160000 and a last value of 1 show the server's order was kept.
        for (int i = 160000; i > 0; --i)
            wide += "\"k" + QByteArray::number(i) + "\":" + QByteArray::number(i) + (i > 1 ? "," : "");
        wide += "}";
        const Json parsed = api::parseJson(wide);
        QCOMPARE(int(parsed.size()), 160000);
        QCOMPARE(parsed.begin().key(), std::string("k160000"));
        QCOMPARE(parsed.back().get<int>(), 1);
    }

    // The data of a real reply keeps the order the server sent: zeta, alpha, mid.
    void dataKeepsTheServersKeyOrder()
    {
        testing::CoreFixture f;
        f.signIn();
        f.backend.on("GET", "o", FakeReply::raw(R"({"state":"success","data":{"zeta":1,"alpha":2,"mid":3}})",
                                                "application/json"));
        auto reply = testing::runTask(f.tavrel->request(Verb::Get, "o"));
        QVERIFY(reply && reply->success());
        QStringList keys;
        for (const auto &[k, v] : reply->data.items())
            keys << QString::fromStdString(k);
        QCOMPARE(keys, QStringList({"zeta", "alpha", "mid"}));
    }

    // The error text is the first entry of the first non-empty list in data, in reply order, and
    // numbers are turned into text. When data is not an object, or holds only empty lists or
    // non-lists, "message" is used. With no message there is nothing, and an empty message stays
    // empty.
    void errorMessage_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("expected"); // "<none>" for none
        QTest::newRow("first non-empty list in reply order")
            << QByteArray(R"({"state":"error","message":"Fehler","data":{"email":[],"password":["Zu kurz","Zu leicht"],"name":["Fehlt"]}})")
            << "Zu kurz";
        QTest::newRow("order is the reply's, not alphabetical")
            << QByteArray(R"({"state":"error","data":{"zip":["PLZ fehlt"],"address":["Adresse fehlt"]}})")
            << "PLZ fehlt";
        QTest::newRow("numbers in the list") << QByteArray(R"({"data":{"code":[42]}})") << "42";
        QTest::newRow("data is a list") << QByteArray(R"({"message":"Nachricht","data":["x"]})") << "Nachricht";
        QTest::newRow("data is text") << QByteArray(R"({"message":"Nachricht","data":"x"})") << "Nachricht";
        QTest::newRow("only empty lists") << QByteArray(R"({"message":"M","data":{"a":[],"b":"x"}})") << "M";
        QTest::newRow("no message") << QByteArray(R"({"data":{"a":[]}})") << "<none>";
        QTest::newRow("empty message") << QByteArray(R"({"message":""})") << "";
    }
    void errorMessage()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, expected);
        api::HttpResponse response;
        response.status = 422;
        response.body = body;
        response.contentType = "application/json";
        const auto message = _errorMessage(api::decodeReply(response));
        if (expected == QLatin1String("<none>"))
            QVERIFY(!message);
        else
            QCOMPARE(message.value_or(QStringLiteral("<none>")), expected);
    }

    // The flag is true only for status 403 together with data.reason "email_unverified" inside an
    // object.
    void emailUnverified_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("expected");
        QTest::newRow("403 with reason") << 403 << QByteArray(R"({"data":{"reason":"email_unverified"}})") << true;
        QTest::newRow("other status") << 400 << QByteArray(R"({"data":{"reason":"email_unverified"}})") << false;
        QTest::newRow("other reason") << 403 << QByteArray(R"({"data":{"reason":"banned"}})") << false;
        QTest::newRow("data not an object") << 403 << QByteArray(R"({"data":"email_unverified"})") << false;
    }
    void emailUnverified()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, expected);
        // The braces fill status, body and contentType in that order.
        api::HttpResponse response{status, body, "application/json"};
        QCOMPARE(_isEmailUnverifiedError(api::decodeReply(response)), expected);
    }

    // The Set-Cookie from the first reply is not sent with the second request, so no cookie is
    // kept between calls.
    void keepsNoCookies()
    {
        testing::CoreFixture f;
        f.signIn();
        f.backend.on("GET", "a", FakeReply::success().withHeader("Set-Cookie", "session=abc; Path=/"));
        f.backend.on("GET", "b", FakeReply::success());
        QVERIFY(testing::runTask(f.tavrel->request(Verb::Get, "a"))->success());
        QVERIFY(testing::runTask(f.tavrel->request(Verb::Get, "b"))->success());
        QVERIFY(!f.backend.last("GET", "b").hasHeader("Cookie"));
    }

    // A relative Location on the same origin is followed, with the token still attached.
    // "/api/target" resolves to the backend's "target". A Location on another host is not
    // followed: the reply fails and that server records nothing.
    void redirectsOnlyWithinTheOrigin()
    {
        testing::CoreFixture f;
        testing::FakeBackend elsewhere;
        elsewhere.setFallback(FakeReply::success());
        f.signIn();
        f.backend.on("GET", "same", FakeReply::raw("", "text/plain", 302).withHeader("Location", "/api/target"));
        f.backend.on("GET", "target", FakeReply::success());
        f.backend.on("GET", "away",
                     FakeReply::raw("", "text/plain", 302).withHeader("Location", (elsewhere.baseUrl() + "steal").toUtf8()));

        auto same = testing::runTask(f.tavrel->request(Verb::Get, "same"));
        QVERIFY(same && same->success());
        QCOMPARE(f.backend.last("GET", "target").header("Authorization"), QStringLiteral("Bearer test-token"));

        auto away = testing::runTask(f.tavrel->request(Verb::Get, "away"));
        QVERIFY(away && !away->success());
        QCOMPARE(elsewhere.count(), 0); // the token never left for the other host
    }

    void transportFailure()
    {
        testing::CoreFixture f;
        // This builds a client aimed at a dead address, with a token set, so only the transport
        // can fail.
        Tavrel t(nullptr, testing::deadBaseUrl());
        t.accessToken = "x";
        auto reply = testing::runTask(t.request(Verb::Get, "profile"));
        QVERIFY(reply);
        // A failed transport reports status 0, a broken reply and no message.
        QCOMPARE(reply->status, 0);
        QVERIFY(reply->broken());
        QVERIFY(!reply->message);
    }

    void multipartUpload()
    {
        testing::CoreFixture f;
        f.signIn();
        f.backend.on("POST", "upload", FakeReply::success());
        QTemporaryFile file;
        QVERIFY(file.open());
        file.write("hello world\n");
        file.close();
        std::vector<api::MultipartPart> parts;
        // The text part carries a value. The file part names a path on disk plus the filename to
        // send.
        parts.push_back({"directory", "/plugins", {}, {}});
        parts.push_back({"file", {}, file.fileName(), "plugin.jar"});
        auto reply = testing::runTask(f.tavrel->requestMultipart(Verb::Post, "upload", parts));
        QVERIFY(reply && reply->success());
        const auto req = f.backend.last("POST", "upload");
        QCOMPARE(req.parts.size(), 2);
        QCOMPARE(req.parts[0].name, QStringLiteral("directory"));
        QCOMPARE(req.parts[0].content, QByteArray("/plugins"));
        QCOMPARE(req.parts[1].name, QStringLiteral("file"));
        QCOMPARE(req.parts[1].filename, QStringLiteral("plugin.jar"));
        // A file part goes out as application/octet-stream with the file's bytes and the given
        // filename. The request is still authorised.
        QCOMPARE(req.parts[1].contentType, QStringLiteral("application/octet-stream"));
        QCOMPARE(req.parts[1].content, QByteArray("hello world\n"));
        QCOMPARE(req.header("Authorization"), QStringLiteral("Bearer test-token"));

        // A file that is gone: a transport failure, nothing sent.
        parts[1].filePath = file.fileName() + ".missing";
        // Clearing the recorded requests makes the count below cover only the upload attempt with
        // the missing file.
        f.backend.clearRequests();
        auto missing = testing::runTask(f.tavrel->requestMultipart(Verb::Post, "upload", parts));
        QVERIFY(missing && missing->broken());
        QCOMPARE(f.backend.count(), 0);
    }

    void delayedReplies()
    {
        testing::CoreFixture f;
        f.signIn();
        // The slow reply is delayed by 150 ms.
        f.backend.on("GET", "slow", FakeReply::success({{"n", 1}}).withDelay(150));
        f.backend.on("GET", "fast", FakeReply::success({{"n", 2}}));
        // The slow task is created before the fast one and awaited after it. Each reply still
        // carries its own "n", so replies are never mixed up between calls.
        auto slow = f.tavrel->request(Verb::Get, "slow");
        auto fast = testing::runTask(f.tavrel->request(Verb::Get, "fast"));
        QVERIFY(fast && fast->data.value("n", 0) == 2);
        auto slowReply = testing::runTask(std::move(slow));
        QVERIFY(slowReply && slowReply->data.value("n", 0) == 1);
    }
};

QTEST_MAIN(TestRequestTemplate)
#include "test_request_template.moc"
