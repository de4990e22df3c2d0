#pragma once
// One row per server operation, run through the same scenarios against the
// fake backend: success, refusal, a message of the wrong kind, a broken
// reply, a transport failure, signed out, and a failed session check.

#include "support/core_fixture.h"
#include "support/test_helpers.h"

#include "api/reply.h"
#include "tavrel.h"

#include <QTest>

#include <functional>
#include <optional>

namespace ops {

using Json = api::Json;
using Pairs = QList<QPair<QString, QString>>;
using testing::FakeReply;

// What an operation gave back, whatever its result type.
struct Outcome {
    bool ok = false;
    std::optional<Json> json;
    std::optional<QString> text;

    bool operator==(const Outcome &o) const { return ok == o.ok && json == o.json && text == o.text; }
};

inline char *toString(const Outcome &o)
{
    QString s = o.ok ? QStringLiteral("ok") : QStringLiteral("failed");
    if (o.json)
        s += QStringLiteral(" json=") + QString::fromStdString(o.json->dump());
    if (o.text)
        s += QStringLiteral(" text=\"") + *o.text + QLatin1Char('"');
    return qstrdup(s.toUtf8().constData());
}

inline Outcome outcomeOf(bool flag) { return Outcome{flag, {}, {}}; }
inline Outcome outcomeOf(const std::optional<Json> &json) { return Outcome{json.has_value(), json, {}}; }
inline Outcome outcomeOf(const std::optional<QString> &text) { return Outcome{text.has_value(), {}, text}; }

template<typename T>
QCoro::Task<Outcome> wrap(QCoro::Task<T> task)
{
    const T result = co_await task;
    co_return outcomeOf(result);
}

inline Outcome flagOk() { return Outcome{true, {}, {}}; }
inline Outcome jsonOk(const Json &j) { return Outcome{true, j, {}}; }
inline Outcome textOk(const QString &t) { return Outcome{true, {}, t}; }
inline const Outcome failed{};

// lastError as text, "<none>" when none.
inline QString shown(const std::optional<QString> &text) { return text.value_or(QStringLiteral("<none>")); }

struct OpCase {
    const char *name;
    QString method;
    QString rawPath;  // as sent, below /api/
    QString rawQuery; // as sent, "" for none
    Pairs form;       // the form body in order; empty: no body at all
    Json successData; // data of the success reply
    Outcome expected; // the result of that success
    bool usesLastError; // clears lastError after the check and sets it on a refusal
    std::function<QCoro::Task<Outcome>(Tavrel *)> call;
    bool multipart = false; // the body is a multipart upload instead of a form
};

inline const OpCase &byName(const std::vector<OpCase> &all, const QString &name)
{
    for (const OpCase &c : all)
        if (name == QLatin1String(c.name))
            return c;
    qFatal("no row %s", qPrintable(name));
}

inline const QString kEarlier = QStringLiteral("frühere Meldung");

inline QString deadBaseUrl()
{
    testing::FakeBackend gone;
    return gone.baseUrl();
}

// Runs one row through every scenario.
inline void runCase(const OpCase &c)
{
    const QString expectedAfterRefusal = c.usesLastError ? QStringLiteral("Abgelehnt") : kEarlier;
    const QString expectedAfterBreak = c.usesLastError ? QStringLiteral("<none>") : kEarlier;

    { // success: verb, path, query, header, form in order, result
        testing::CoreFixture f;
        f.signIn();
        f.backend.on(c.method, c.rawPath, FakeReply::success(c.successData));
        f.tavrel->lastError = kEarlier;
        const auto out = testing::runTask(c.call(f.tavrel.get()));
        QVERIFY(out);
        QCOMPARE(*out, c.expected);
        QCOMPARE(f.backend.count(), 2); // the check and the operation
        const auto req = f.backend.last();
        QCOMPARE(req.method, c.method);
        QCOMPARE(req.rawPath, c.rawPath);
        QCOMPARE(req.rawQuery, c.rawQuery);
        QCOMPARE(req.header("Authorization"), QStringLiteral("Bearer test-token"));
        QCOMPARE(req.form, c.form);
        if (c.multipart) {
            QVERIFY(req.header("Content-Type").startsWith(QLatin1String("multipart/form-data")));
        } else if (c.form.isEmpty()) {
            QVERIFY(req.body.isEmpty());
            QVERIFY(!req.hasHeader("Content-Type"));
        } else {
            QCOMPARE(req.header("Content-Type"), QStringLiteral("application/x-www-form-urlencoded; charset=utf-8"));
        }
        QCOMPARE(shown(f.tavrel->lastError), expectedAfterBreak);
    }
    { // the server refuses
        testing::CoreFixture f;
        f.signIn();
        f.backend.on(c.method, c.rawPath, FakeReply::error(QStringLiteral("Abgelehnt"), 422));
        f.tavrel->lastError = kEarlier;
        const auto out = testing::runTask(c.call(f.tavrel.get()));
        QVERIFY(out);
        QCOMPARE(*out, failed);
        QCOMPARE(shown(f.tavrel->lastError), expectedAfterRefusal);
    }
    { // a refusal without message, and one whose message is no text
        for (const Json &body : {Json{{"state", "error"}}, Json{{"state", "error"}, {"message", 5}}}) {
            testing::CoreFixture f;
            f.signIn();
            f.backend.on(c.method, c.rawPath, FakeReply::json(body, 422));
            f.tavrel->lastError = kEarlier;
            const auto out = testing::runTask(c.call(f.tavrel.get()));
            QVERIFY(out);
            QCOMPARE(*out, failed);
            QCOMPARE(shown(f.tavrel->lastError), expectedAfterBreak);
        }
    }
    { // an HTML error page
        testing::CoreFixture f;
        f.signIn();
        f.backend.on(c.method, c.rawPath, FakeReply::html());
        f.tavrel->lastError = kEarlier;
        const auto out = testing::runTask(c.call(f.tavrel.get()));
        QVERIFY(out);
        QCOMPARE(*out, failed);
        QCOMPARE(shown(f.tavrel->lastError), expectedAfterBreak);
    }
    { // transport failure after a passed check (second factor verified: no check request)
        testing::CoreFixture f;
        Tavrel t(nullptr, deadBaseUrl());
        t.accessToken = QStringLiteral("x");
        t.twofactorEnabled = QStringLiteral("yes");
        t.twofactorAuthenticated = true;
        t.lastError = kEarlier;
        const auto out = testing::runTask(c.call(&t));
        QVERIFY(out);
        QCOMPARE(*out, failed);
        QCOMPARE(shown(t.lastError), expectedAfterBreak);
    }
    { // signed out: nothing is sent, nothing changes
        testing::CoreFixture f;
        f.backend.on(c.method, c.rawPath, FakeReply::success(c.successData));
        f.tavrel->lastError = kEarlier;
        const auto out = testing::runTask(c.call(f.tavrel.get()));
        QVERIFY(out);
        QCOMPARE(*out, failed);
        QCOMPARE(f.backend.count(), 0);
        QCOMPARE(shown(f.tavrel->lastError), kEarlier);
    }
    { // second factor pending: refused without any request
        testing::CoreFixture f;
        f.tavrel->accessToken = QStringLiteral("x");
        f.tavrel->twofactorEnabled = QStringLiteral("yes");
        f.tavrel->lastError = kEarlier;
        const auto out = testing::runTask(c.call(f.tavrel.get()));
        QVERIFY(out);
        QCOMPARE(*out, failed);
        QCOMPARE(f.backend.count(), 0);
        QCOMPARE(shown(f.tavrel->lastError), kEarlier);
    }
    { // the check itself fails: only the check went out
        testing::CoreFixture f;
        f.tavrel->accessToken = QStringLiteral("test-token");
        f.backend.on("GET", "auth/check", FakeReply::html());
        f.backend.on(c.method, c.rawPath, FakeReply::success(c.successData));
        f.tavrel->lastError = kEarlier;
        const auto out = testing::runTask(c.call(f.tavrel.get()));
        QVERIFY(out);
        QCOMPARE(*out, failed);
        QCOMPARE(f.backend.count(), 1);
        QCOMPARE(f.backend.last().path, QStringLiteral("auth/check"));
        QCOMPARE(shown(f.tavrel->lastError), expectedAfterBreak);
    }
}

} // namespace ops
