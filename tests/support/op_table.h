#pragma once
// One row per controller operation, run through the scenarios every operation
// shares against the fake backend: a success, a refusal with and without a
// message, the reply's state deciding over its status, a broken reply, a
// success whose message is no text, a transport failure, a session refused
// before anything is sent, and a failed session check. Each row says which
// error field takes the reply's message.
//
//   const std::vector<optable::OpCase> &cases() { static const std::vector<optable::OpCase> all = {
//       {.name = "kvmPower", .method = "POST", .path = "products/kvm/5/power", .form = {{"action", "stop"}},
//        .call = [](Tavrel *t) { return optable::outcomeOf(t->kvmPower("5", "stop")); },
//        .expected = optable::flagOk(), .errorField = optable::ErrorField::lastError}}; return all; }
//   void operations_data() { optable::addRows(cases()); }
//   void operations() { QFETCH(optable::OpCase, op); optable::verifyAll(op); }

#include "support/core_fixture.h"
#include "support/fake_backend.h"
#include "support/test_helpers.h"

#include "api/reply.h"
#include "tavrel.h"
#include "ui/navigator.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include "ui/overlays.h"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace optable {

using Json = api::Json;
using Pairs = QList<QPair<QString, QString>>;
using testing::FakeReply;

// What an operation gave back, whatever its result type: none for a failure
// (false, none), else true, the text or the JSON value.
struct Outcome : std::optional<Json> {
    using std::optional<Json>::optional;
    bool operator==(const Outcome &o) const
    {
        return has_value() == o.has_value() && (!has_value() || **this == *o);
    }
};

inline char *toString(const Outcome &o)
{
    return qstrdup(o ? o->dump().c_str() : "failed");
}

inline QCoro::Task<Outcome> outcomeOf(QCoro::Task<bool> task)
{
    const bool ok = co_await task;
    co_return ok ? Outcome(Json(true)) : Outcome();
}

inline QCoro::Task<Outcome> outcomeOf(QCoro::Task<std::optional<Json>> task)
{
    const std::optional<Json> json = co_await task;
    co_return json ? Outcome(*json) : Outcome();
}

inline QCoro::Task<Outcome> outcomeOf(QCoro::Task<std::optional<QString>> task)
{
    const std::optional<QString> text = co_await task;
    co_return text ? Outcome(Json(text->toStdString())) : Outcome();
}

inline QCoro::Task<Outcome> outcomeOf(QCoro::Task<std::optional<bool>> task)
{
    const std::optional<bool> flag = co_await task;
    co_return flag ? Outcome(Json(*flag)) : Outcome();
}

inline QCoro::Task<Outcome> outcomeOf(QCoro::Task<AuthResult> task)
{
    const AuthResult result = co_await task;
    co_return result == AuthResult::success ? Outcome(Json(true)) : Outcome();
}

// Operations that answer nothing: they only finish.
inline QCoro::Task<Outcome> outcomeOf(QCoro::Task<void> task)
{
    co_await task;
    co_return Outcome(Json(true));
}

// Whether the operation succeeded, whatever its result type.
template<typename T>
QCoro::Task<bool> succeeded(QCoro::Task<T> task)
{
    const Outcome out = co_await outcomeOf(std::move(task));
    co_return out.has_value();
}

inline Outcome flagOk() { return Outcome(Json(true)); }
inline Outcome jsonOk(const Json &j) { return Outcome(j); }
inline Outcome textOk(const QString &t) { return Outcome(Json(t.toStdString())); }
inline const Outcome failed{};

// The field that takes the reply's message when the server refuses.
enum class ErrorField { none, lastError, authError, orderError };

// Which rows a success whose message is there but no text breaks.
enum class MessageRule {
    reportingRows, // those that report the reply's text in lastError
    everyRow,      // all of them, reads and rows without an error field too
};

struct OpCase {
    const char *name = "";
    QString method;
    QString path;  // below /api/, as sent (percent-encoding kept)
    QString query; // as sent, without "?"; "" for none
    Pairs form;    // the body's fields, in order; empty: no body at all
    bool multipart = false; // the body is a multipart upload instead of a form
    bool emptyForm = false; // no fields, yet a form body (an empty list or map)
    bool guarded = true;    // runs the session check first and sends the bearer header
    QString bearer = QStringLiteral("Bearer test-token"); // guarded only
    Json data;              // data of the scripted success reply
    std::function<QCoro::Task<Outcome>(Tavrel *)> call;
    std::optional<Outcome> expected;     // the result of that success; none: only that it succeeded
    std::function<void(Tavrel *)> check; // what a success must have set (QCOMPARE inside)
    // lastError is cleared after a passed check, and on a transport failure or
    // a reply without message text; authError and orderError only take
    // failures. With none, lastError stays as it was.
    ErrorField errorField = ErrorField::none;
    // A refused session clears the row's error field too, so that no earlier
    // call's text is taken for this one's (the balance and order calls).
    bool signedOutClears = false;
    bool dns = false;              // also clears dnsConflict once the check passed
    std::optional<Json> wrongData; // a success payload of another kind: a failure
    bool hasResult = true;         // false: answers nothing (only finishes)
    MessageRule messageRule = MessageRule::reportingRows; // set for the whole table by addRows
};

inline void addRows(const std::vector<OpCase> &rows, MessageRule messageRule = MessageRule::reportingRows)
{
    QTest::addColumn<OpCase>("op");
    for (size_t i = 0; i < rows.size(); ++i) {
        OpCase row = rows[i];
        row.messageRule = messageRule;
        QTest::newRow(rows[i].name) << row;
    }
}

inline const OpCase &byName(const std::vector<OpCase> &all, const QString &name)
{
    for (const OpCase &c : all)
        if (name == QLatin1String(c.name))
            return c;
    qFatal("no row %s", qPrintable(name));
}

inline const QString kEarlier = QStringLiteral("frühere Meldung");
inline const QString kNone = QStringLiteral("<none>");

// An error text as shown in comparisons, "<none>" when none.
inline QString shown(const std::optional<QString> &text) { return text.value_or(kNone); }

using testing::deadBaseUrl;

// A session that passes without a request (verified second factor), so the
// operation's own request is what fails.
inline void passSessionWithoutRequest(Tavrel *t)
{
    t->accessToken = QStringLiteral("test-token");
    t->twofactorEnabled = QStringLiteral("yes");
    t->twofactorAuthenticated = true;
}

namespace detail {

// The field the row reports into; lastError for rows that must leave it alone.
inline std::optional<QString> &watched(Tavrel *t, const OpCase &c)
{
    switch (c.errorField) {
    case ErrorField::authError: return t->authError;
    case ErrorField::orderError: return t->orderError;
    case ErrorField::lastError:
    case ErrorField::none: break;
    }
    return t->lastError;
}

inline void prime(Tavrel *t, const OpCase &c)
{
    watched(t, c) = kEarlier;
    t->dnsConflict = true;
}

// The watched field after a failure without usable text (or after a failed check).
inline QString afterBreak(const OpCase &c) { return c.errorField == ErrorField::none ? kEarlier : kNone; }
inline QString afterSuccess(const OpCase &c) { return c.errorField == ErrorField::lastError ? kNone : kEarlier; }
inline bool conflictAfterCheck(const OpCase &c) { return !c.dns; }

inline Outcome run(const OpCase &c, Tavrel *t)
{
    const std::optional<Outcome> out = testing::runTask(c.call(t));
    if (!out)
        qWarning("%s: the operation did not finish", c.name);
    return out.value_or(Outcome(Json("did not finish")));
}

// Signs in (guarded rows), scripts the row's route with reply and runs it.
inline Outcome runAgainst(const OpCase &c, const FakeReply &reply, testing::CoreFixture &f)
{
    if (c.guarded)
        f.signIn();
    f.backend.on(c.method, c.path, reply);
    prime(f.tavrel.get(), c);
    return run(c, f.tavrel.get());
}

} // namespace detail

// What leaves, what comes back, what is set.
inline void verifySuccess(const OpCase &c)
{
    testing::CoreFixture f;
    const Outcome out = detail::runAgainst(c, FakeReply::success(c.data), f);
    if (c.hasResult) {
        QVERIFY2(out.has_value(), "the operation reported a failure");
        if (c.expected)
            QCOMPARE(out, *c.expected);
    }
    QCOMPARE(f.backend.count(c.method, c.path), 1);
    QCOMPARE(f.backend.count(QStringLiteral("GET"), QStringLiteral("auth/check")), c.guarded ? 1 : 0);
    QCOMPARE(f.backend.count(), c.guarded ? 2 : 1);
    const testing::RecordedRequest req = f.backend.last(c.method, c.path);
    QCOMPARE(req.rawPath, c.path);
    QCOMPARE(req.rawQuery, c.query);
    if (c.guarded)
        QCOMPARE(req.header(QStringLiteral("Authorization")), c.bearer);
    else
        QVERIFY(!req.hasHeader(QStringLiteral("Authorization")));
    QCOMPARE(req.form, c.form);
    if (c.multipart) {
        QVERIFY(req.header(QStringLiteral("Content-Type")).startsWith(QLatin1String("multipart/form-data")));
    } else if (c.form.isEmpty() && !c.emptyForm) {
        QVERIFY(req.body.isEmpty());
        QVERIFY(!req.hasHeader(QStringLiteral("Content-Type")));
    } else {
        if (c.emptyForm)
            QVERIFY(req.body.isEmpty());
        QCOMPARE(req.header(QStringLiteral("Content-Type")),
                 QStringLiteral("application/x-www-form-urlencoded; charset=utf-8"));
    }
    QCOMPARE(shown(detail::watched(f.tavrel.get(), c)), detail::afterSuccess(c));
    QCOMPARE(f.tavrel->dnsConflict, detail::conflictAfterCheck(c));
    if (c.check)
        c.check(f.tavrel.get());
}

// A refusal with a message: the row's error field takes it.
inline void verifyRefusal(const OpCase &c)
{
    testing::CoreFixture f;
    const Outcome out = detail::runAgainst(c, FakeReply::error(QStringLiteral("Das ging schief."), 422), f);
    if (c.hasResult)
        QCOMPARE(out, failed);
    QCOMPARE(f.backend.count(c.method, c.path), 1);
    QCOMPARE(shown(detail::watched(f.tavrel.get(), c)),
             c.errorField == ErrorField::none ? kEarlier : QStringLiteral("Das ging schief."));
    QCOMPARE(f.tavrel->dnsConflict, detail::conflictAfterCheck(c));
}

// A refusal without a message, or with one that is no text: no error text.
inline void verifyRefusalWithoutText(const OpCase &c)
{
    for (const Json &body : {Json{{"state", "error"}}, Json{{"state", "error"}, {"message", 5}}}) {
        for (const int status : {400, 422}) {
            testing::CoreFixture f;
            const Outcome out = detail::runAgainst(c, FakeReply::json(body, status), f);
            if (c.hasResult)
                QCOMPARE(out, failed);
            QCOMPARE(shown(detail::watched(f.tavrel.get(), c)), detail::afterBreak(c));
        }
    }
}

// "success" with an error status is a success; state "ok" with 200 is not.
inline void verifyStateDecides(const OpCase &c)
{
    if (!c.hasResult)
        return;
    {
        testing::CoreFixture f;
        const Outcome out = detail::runAgainst(c, FakeReply::success(c.data, 500), f);
        QVERIFY2(out.has_value(), "a success with status 500 was taken as a failure");
        if (c.expected)
            QCOMPARE(out, *c.expected);
    }
    {
        testing::CoreFixture f;
        QCOMPARE(detail::runAgainst(c, FakeReply::json({{"state", "ok"}, {"data", c.data}}), f), failed);
    }
}

// An HTML error page, and a success payload of the wrong kind: failures
// without error text.
inline void verifyBrokenReply(const OpCase &c)
{
    {
        testing::CoreFixture f;
        const Outcome out = detail::runAgainst(c, FakeReply::html(), f);
        if (c.hasResult)
            QCOMPARE(out, failed);
        QCOMPARE(shown(detail::watched(f.tavrel.get(), c)), detail::afterBreak(c));
    }
    if (c.wrongData) {
        testing::CoreFixture f;
        const Outcome out = detail::runAgainst(c, FakeReply::success(*c.wrongData), f);
        QCOMPARE(out, failed);
        QCOMPARE(shown(detail::watched(f.tavrel.get(), c)), detail::afterBreak(c));
    }
}

// A success whose message is there but no text: for the rows the table's
// rule names, a broken reply (the failure result, no error text, and a row
// without an error field leaves lastError alone). A null message is no
// message: still a success.
inline void verifyMessageOfAnotherKind(const OpCase &c)
{
    if (!c.hasResult)
        return;
    if (c.messageRule == MessageRule::reportingRows && c.errorField != ErrorField::lastError)
        return;
    for (const Json &message : {Json(5), Json::object({{"text", "ok"}}), Json(nullptr)}) {
        Json body = {{"state", "success"}};
        if (!c.data.is_null())
            body["data"] = c.data;
        body["message"] = message;
        testing::CoreFixture f;
        const Outcome out = detail::runAgainst(c, FakeReply::json(body), f);
        if (message.is_null()) {
            QVERIFY2(out.has_value(), "a success with a null message was taken as a failure");
            continue;
        }
        QCOMPARE(out, failed);
        QCOMPARE(shown(detail::watched(f.tavrel.get(), c)), detail::afterBreak(c));
    }
}

// The request itself fails (guarded rows pass the check without a request).
inline void verifyTransportFailure(const OpCase &c)
{
    testing::CoreFixture f; // plug-ins and stores for the controller below
    Tavrel t(nullptr, deadBaseUrl());
    if (c.guarded)
        passSessionWithoutRequest(&t);
    detail::prime(&t, c);
    const Outcome out = detail::run(c, &t);
    if (c.hasResult)
        QCOMPARE(out, failed);
    QCOMPARE(shown(detail::watched(&t, c)), detail::afterBreak(c));
    QCOMPARE(t.dnsConflict, detail::conflictAfterCheck(c));
}

// Signed out, or the second factor pending: nothing is sent, nothing changes
// (but the field of a row that clears it).
inline void verifySessionRefused(const OpCase &c)
{
    if (!c.guarded)
        return;
    const QString after = c.signedOutClears ? kNone : kEarlier;
    testing::CoreFixture f;
    f.backend.on(c.method, c.path, FakeReply::success(c.data));
    detail::prime(f.tavrel.get(), c); // no token
    Outcome out = detail::run(c, f.tavrel.get());
    if (c.hasResult)
        QCOMPARE(out, failed);
    QCOMPARE(f.backend.count(), 0);
    QCOMPARE(shown(detail::watched(f.tavrel.get(), c)), after);
    QVERIFY(f.tavrel->dnsConflict);

    f.tavrel->accessToken = QStringLiteral("t");
    f.tavrel->twofactorEnabled = QStringLiteral("yes");
    f.tavrel->twofactorAuthenticated = false;
    detail::prime(f.tavrel.get(), c);
    out = detail::run(c, f.tavrel.get());
    if (c.hasResult)
        QCOMPARE(out, failed);
    QCOMPARE(f.backend.count(), 0);
    QCOMPARE(shown(detail::watched(f.tavrel.get(), c)), after);
    QVERIFY(f.tavrel->dnsConflict);
}

// The session check fails (not JSON): only the check leaves; like a transport
// failure for the row's fields.
inline void verifySessionCheckFails(const OpCase &c)
{
    if (!c.guarded)
        return;
    testing::CoreFixture f;
    f.tavrel->accessToken = QStringLiteral("test-token");
    f.backend.on(QStringLiteral("GET"), QStringLiteral("auth/check"), FakeReply::html());
    f.backend.on(c.method, c.path, FakeReply::success(c.data));
    detail::prime(f.tavrel.get(), c);
    const Outcome out = detail::run(c, f.tavrel.get());
    if (c.hasResult)
        QCOMPARE(out, failed);
    QCOMPARE(f.backend.count(), 1);
    QCOMPARE(f.backend.count(QStringLiteral("GET"), QStringLiteral("auth/check")), 1);
    QCOMPARE(shown(detail::watched(f.tavrel.get(), c)), detail::afterBreak(c));
    QCOMPARE(f.tavrel->dnsConflict, detail::conflictAfterCheck(c));
}

// Every scenario in turn; stops at the first that fails.
inline void verifyAll(const OpCase &c)
{
    for (void (*scenario)(const OpCase &) :
         {verifySuccess, verifyRefusal, verifyRefusalWithoutText, verifyStateDecides, verifyBrokenReply,
          verifyMessageOfAnotherKind, verifyTransportFailure, verifySessionRefused, verifySessionCheckFails}) {
        scenario(c);
        if (QTest::currentTestFailed())
            return;
    }
}

// A window with the navigator in it, so dialogs can be shown.
struct DialogWindow {
    std::unique_ptr<QWidget> window;
    DialogWindow()
    {
        window = std::make_unique<QWidget>();
        auto *layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        auto *view = new QWidget;
        layout->addWidget(view);
        window->resize(800, 600);
        window->show();
        ui::Navigator::instance().setHost(view);
        QApplication::processEvents();
    }
    ~DialogWindow()
    {
        ui::Navigator::instance().resetForTests();
        QApplication::processEvents();
    }
};

inline QList<ui::Dialog> openAlerts()
{
    QList<ui::Dialog> open;
    for (const ui::Dialog &d : ui::openDialogs())
        if (d && d->isOpen())
            open.append(d);
    return open;
}

inline QString labelText(const ui::Dialog &d, const char *name)
{
    auto *label = d && d->widget() ? d->widget()->findChild<QLabel *>(QLatin1String(name)) : nullptr;
    return label ? label->text() : QString();
}

inline void clickConfirm(const ui::Dialog &d)
{
    auto *button = d->widget()->findChild<QPushButton *>(QStringLiteral("alertConfirm"));
    QVERIFY(button);
    QTest::mouseClick(button, Qt::LeftButton);
    QApplication::processEvents();
}

} // namespace optable

Q_DECLARE_METATYPE(optable::OpCase)
Q_DECLARE_METATYPE(testing::FakeReply)
Q_DECLARE_METATYPE(api::Json)
