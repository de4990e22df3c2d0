#pragma once
// One row per controller operation, and the checks every operation shares:
// what it sends, what it answers, and how it treats lastError (and
// dnsConflict) on success, on a failure reply, on a broken reply, on a
// transport failure and when the session check refuses or fails.

#include "support/core_fixture.h"
#include "support/test_helpers.h"

#include "api/reply.h"
#include "tavrel.h"

#include <QTest>

#include <functional>
#include <optional>

namespace optest {

using api::Json;
using testing::FakeReply;
using Pairs = QList<QPair<QString, QString>>;

// Every result kind in one form: none for a failure (false, none), else
// true, the text or the JSON value.
using Outcome = std::optional<Json>;

inline QCoro::Task<Outcome> outcomeOf(QCoro::Task<bool> task)
{
    const bool ok = co_await task;
    co_return ok ? Outcome(Json(true)) : std::nullopt;
}

inline QCoro::Task<Outcome> outcomeOf(QCoro::Task<std::optional<Json>> task)
{
    co_return co_await task;
}

inline QCoro::Task<Outcome> outcomeOf(QCoro::Task<std::optional<QString>> task)
{
    const std::optional<QString> text = co_await task;
    if (!text)
        co_return std::nullopt;
    co_return Json(text->toStdString());
}

struct OpRow {
    std::function<QCoro::Task<Outcome>(Tavrel &)> call;
    QString method;
    QString rawPath;  // as sent, below /api/
    QString rawQuery; // as sent
    Pairs form;       // the body's fields, in order
    Json data;        // data of the scripted success reply
    Json expected;    // what the operation answers to it
    bool write = false; // clears lastError and reports the reply's message
    bool dns = false;   // also clears dnsConflict
    std::optional<Json> wrongData; // a success payload of another kind: a failure
};

inline void setDirty(Tavrel &t)
{
    t.lastError = QStringLiteral("vorher");
    t.dnsConflict = true;
}

// lastError after a failure: the given text for writes; untouched for reads.
inline std::optional<QString> errorAfter(const OpRow &row, const std::optional<QString> &writeText)
{
    return row.write ? writeText : std::optional<QString>(QStringLiteral("vorher"));
}

inline QString shown(const std::optional<QString> &text) { return text.value_or(QStringLiteral("<none>")); }

inline bool conflictAfter(const OpRow &row) { return !row.dns; }

// Runs the row against a fresh fixture whose route answers reply.
inline Outcome runAgainst(const OpRow &row, const FakeReply &reply, testing::CoreFixture &f)
{
    f.signIn();
    f.backend.on(row.method, row.rawPath, reply);
    setDirty(*f.tavrel);
    auto out = testing::runTask(row.call(*f.tavrel));
    if (!out)
        qWarning("operation did not finish");
    return out.value_or(Outcome(Json("timeout")));
}

// The shared checks of one row; QCOMPARE returns early on the first mismatch.
inline void checkRow(const OpRow &row)
{
    // Success: what leaves and what comes back.
    {
        testing::CoreFixture f;
        const Outcome out = runAgainst(row, FakeReply::success(row.data), f);
        QVERIFY(out.has_value());
        QCOMPARE(QString::fromStdString(out->dump()), QString::fromStdString(row.expected.dump()));
        QCOMPARE(f.backend.count(row.method, row.rawPath), 1);
        QCOMPARE(f.backend.count("GET", "auth/check"), 1);
        QCOMPARE(f.backend.count(), 2);
        const auto req = f.backend.last(row.method, row.rawPath);
        QCOMPARE(req.rawPath, row.rawPath);
        QCOMPARE(req.rawQuery, row.rawQuery);
        QCOMPARE(req.header("Authorization"), QStringLiteral("Bearer test-token"));
        QCOMPARE(req.form, row.form);
        if (row.form.isEmpty()) {
            QVERIFY(req.body.isEmpty());
            QVERIFY(!req.hasHeader("Content-Type"));
        }
        QCOMPARE(shown(f.tavrel->lastError), shown(errorAfter(row, std::nullopt)));
        QCOMPARE(f.tavrel->dnsConflict, conflictAfter(row));
    }
    // A failure reply: its message for writes; reads leave lastError alone.
    {
        testing::CoreFixture f;
        const Outcome out = runAgainst(row, FakeReply::error(QStringLiteral("Das ging schief."), 422), f);
        QVERIFY(!out.has_value());
        QCOMPARE(shown(f.tavrel->lastError), shown(errorAfter(row, QStringLiteral("Das ging schief."))));
        QCOMPARE(f.tavrel->dnsConflict, conflictAfter(row));
    }
    // A failure without a message, or with one that is no text: no error text.
    for (const Json &body : {Json{{"state", "error"}}, Json{{"state", "error"}, {"message", 5}}}) {
        testing::CoreFixture f;
        const Outcome out = runAgainst(row, FakeReply::json(body, 400), f);
        QVERIFY(!out.has_value());
        QCOMPARE(shown(f.tavrel->lastError), shown(errorAfter(row, std::nullopt)));
    }
    // "success" with an error status is a success; state "ok" with 200 is not.
    {
        testing::CoreFixture f;
        QVERIFY(runAgainst(row, FakeReply::success(row.data, 500), f).has_value());
    }
    {
        testing::CoreFixture f;
        QVERIFY(!runAgainst(row, FakeReply::json({{"state", "ok"}, {"data", row.data}}), f).has_value());
    }
    // An HTML error page: a failure without error text.
    {
        testing::CoreFixture f;
        const Outcome out = runAgainst(row, FakeReply::html(), f);
        QVERIFY(!out.has_value());
        QCOMPARE(shown(f.tavrel->lastError), shown(errorAfter(row, std::nullopt)));
    }
    // A payload of the wrong kind.
    if (row.wrongData) {
        testing::CoreFixture f;
        const Outcome out = runAgainst(row, FakeReply::success(*row.wrongData), f);
        QVERIFY(!out.has_value());
        QCOMPARE(shown(f.tavrel->lastError), shown(errorAfter(row, std::nullopt)));
    }
    // Transport failure of the request itself (the second factor passes the
    // check without a request).
    {
        testing::CoreFixture f;
        QString dead;
        {
            testing::FakeBackend gone;
            dead = gone.baseUrl();
        }
        Tavrel t(nullptr, dead);
        t.accessToken = QStringLiteral("x");
        t.twofactorEnabled = QStringLiteral("yes");
        t.twofactorAuthenticated = true;
        setDirty(t);
        const auto out = testing::runTask(row.call(t));
        QVERIFY(out.has_value());
        QVERIFY(!out->has_value());
        QCOMPARE(shown(t.lastError), shown(errorAfter(row, std::nullopt)));
        QCOMPARE(t.dnsConflict, conflictAfter(row));
    }
    // The session check answers false: nothing sent, nothing touched.
    {
        testing::CoreFixture f;
        f.backend.on(row.method, row.rawPath, FakeReply::success(row.data));
        setDirty(*f.tavrel); // no token
        const auto out = testing::runTask(row.call(*f.tavrel));
        QVERIFY(out.has_value());
        QVERIFY(!out->has_value());
        QCOMPARE(f.backend.count(), 0);
        QCOMPARE(shown(f.tavrel->lastError), QStringLiteral("vorher"));
        QVERIFY(f.tavrel->dnsConflict);

        // ... also with the second factor pending.
        f.tavrel->accessToken = QStringLiteral("t");
        f.tavrel->twofactorEnabled = QStringLiteral("yes");
        f.tavrel->twofactorAuthenticated = false;
        const auto pending = testing::runTask(row.call(*f.tavrel));
        QVERIFY(pending.has_value() && !pending->has_value());
        QCOMPARE(f.backend.count(), 0);
        QCOMPARE(shown(f.tavrel->lastError), QStringLiteral("vorher"));
    }
    // The session check fails: only the check leaves; writes clear their fields.
    {
        testing::CoreFixture f;
        f.tavrel->accessToken = QStringLiteral("test-token");
        f.backend.on("GET", "auth/check", FakeReply::html());
        f.backend.on(row.method, row.rawPath, FakeReply::success(row.data));
        setDirty(*f.tavrel);
        const auto out = testing::runTask(row.call(*f.tavrel));
        QVERIFY(out.has_value());
        QVERIFY(!out->has_value());
        QCOMPARE(f.backend.count(), 1);
        QCOMPARE(f.backend.count("GET", "auth/check"), 1);
        QCOMPARE(shown(f.tavrel->lastError), shown(errorAfter(row, std::nullopt)));
        QCOMPARE(f.tavrel->dnsConflict, conflictAfter(row));
    }
}

} // namespace optest

Q_DECLARE_METATYPE(optest::OpRow)
