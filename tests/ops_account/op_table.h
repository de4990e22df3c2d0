#pragma once
// A table of controller operations, each run against the fake backend in four
// ways: a success, a failure reply, a transport failure and a refused session
// check.

#include "support/core_fixture.h"
#include "support/fake_backend.h"
#include "support/test_helpers.h"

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

namespace opstest {

using Pairs = QList<QPair<QString, QString>>;
using testing::FakeReply;

enum class ErrorField { none, lastError, authError, orderError };

struct OpCase {
    QString verb;
    QString path;
    Pairs query;
    Pairs form;                  // the expected form fields, in order
    bool guarded = true;         // runs the session check, sends the bearer header
    QString bearer = QStringLiteral("Bearer test-token"); // guarded only
    FakeReply reply;             // the success reply
    // Runs the operation; true when it reported success.
    std::function<QCoro::Task<bool>(Tavrel *)> run;
    // What a success must have set (QCOMPARE inside).
    std::function<void(Tavrel *)> check;
    // The field that takes the reply's message on failure and none on a
    // transport failure.
    ErrorField errorField = ErrorField::none;
    bool hasResult = true; // false: returns nothing (getProducts)
};

inline std::optional<QString> *errorFieldOf(Tavrel *t, ErrorField field)
{
    switch (field) {
    case ErrorField::lastError: return &t->lastError;
    case ErrorField::authError: return &t->authError;
    case ErrorField::orderError: return &t->orderError;
    case ErrorField::none: break;
    }
    return nullptr;
}

template<typename T>
QCoro::Task<bool> has(QCoro::Task<std::optional<T>> task)
{
    const std::optional<T> result = co_await std::move(task);
    co_return result.has_value();
}

inline QCoro::Task<bool> isSuccess(QCoro::Task<AuthResult> task)
{
    const AuthResult result = co_await std::move(task);
    co_return result == AuthResult::success;
}

inline QCoro::Task<bool> finished(QCoro::Task<void> task)
{
    co_await task;
    co_return true;
}

inline bool runOp(const OpCase &c, Tavrel *t)
{
    return testing::runTask(c.run(t)).value_or(false);
}

// An address where nothing listens any more.
inline QString deadBaseUrl()
{
    testing::FakeBackend gone;
    return gone.baseUrl();
}

// A session that passes without a request (verified second factor), so the
// operation's own request is what fails.
inline void passSessionWithoutRequest(Tavrel *t)
{
    t->accessToken = QStringLiteral("test-token");
    t->twofactorEnabled = QStringLiteral("yes");
    t->twofactorAuthenticated = true;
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

// The four standard runs; each slot feeds them the same table.
inline void verifySuccess(const OpCase &c)
{
    testing::CoreFixture f;
    if (c.guarded)
        f.signIn();
    f.backend.on(c.verb, c.path, c.reply);
    const bool ok = runOp(c, f.tavrel.get());
    if (c.hasResult)
        QVERIFY2(ok, "the operation reported a failure");
    QCOMPARE(f.backend.count(c.verb, c.path), 1);
    const testing::RecordedRequest req = f.backend.last(c.verb, c.path);
    QCOMPARE(req.query, c.query);
    QCOMPARE(req.form, c.form);
    if (c.guarded) {
        QCOMPARE(req.header(QStringLiteral("Authorization")), c.bearer);
        QCOMPARE(f.backend.count(QStringLiteral("GET"), QStringLiteral("auth/check")), 1);
    } else {
        QVERIFY(!req.hasHeader(QStringLiteral("Authorization")));
        QCOMPARE(f.backend.count(QStringLiteral("GET"), QStringLiteral("auth/check")), 0);
    }
    if (c.form.isEmpty())
        QVERIFY(req.body.isEmpty());
    if (c.check)
        c.check(f.tavrel.get());
}

inline void verifyFailureReply(const OpCase &c)
{
    testing::CoreFixture f;
    if (c.guarded)
        f.signIn();
    f.backend.on(c.verb, c.path, FakeReply::error(QStringLiteral("Das ging schief"), 422));
    std::optional<QString> *field = errorFieldOf(f.tavrel.get(), c.errorField);
    const bool ok = runOp(c, f.tavrel.get());
    if (c.hasResult)
        QVERIFY(!ok);
    QCOMPARE(f.backend.count(c.verb, c.path), 1);
    if (field)
        QCOMPARE(*field, std::optional<QString>(QStringLiteral("Das ging schief")));
}

inline void verifyTransportFailure(const OpCase &c)
{
    testing::CoreFixture f; // plug-ins and stores for the controller below
    Tavrel t(nullptr, deadBaseUrl());
    if (c.guarded)
        passSessionWithoutRequest(&t);
    std::optional<QString> *field = errorFieldOf(&t, c.errorField);
    if (field)
        *field = QStringLiteral("alt");
    const bool ok = runOp(c, &t);
    if (c.hasResult)
        QVERIFY(!ok);
    if (field)
        QCOMPARE(*field, std::optional<QString>());
}

inline void verifySessionRefused(const OpCase &c)
{
    if (!c.guarded)
        QSKIP("runs without the session check");
    testing::CoreFixture f; // no sign-in: empty token
    std::optional<QString> *field = errorFieldOf(f.tavrel.get(), c.errorField);
    if (field)
        *field = QStringLiteral("alt");
    const bool ok = runOp(c, f.tavrel.get());
    if (c.hasResult)
        QVERIFY(!ok);
    QCOMPARE(f.backend.count(), 0);
    if (field)
        QCOMPARE(*field, std::optional<QString>(QStringLiteral("alt")));
}

// A session check that fails (not JSON): like a transport failure, without
// the operation's own request.
inline void verifySessionCheckFails(const OpCase &c)
{
    if (!c.guarded)
        QSKIP("runs without the session check");
    testing::CoreFixture f;
    f.tavrel->accessToken = QStringLiteral("test-token");
    f.backend.on(QStringLiteral("GET"), QStringLiteral("auth/check"), FakeReply::html());
    f.backend.on(c.verb, c.path, c.reply);
    std::optional<QString> *field = errorFieldOf(f.tavrel.get(), c.errorField);
    if (field)
        *field = QStringLiteral("alt");
    const bool ok = runOp(c, f.tavrel.get());
    if (c.hasResult)
        QVERIFY(!ok);
    QCOMPARE(f.backend.count(c.verb, c.path), 0);
    if (field)
        QCOMPARE(*field, std::optional<QString>());
}

} // namespace opstest

Q_DECLARE_METATYPE(opstest::OpCase)
Q_DECLARE_METATYPE(testing::FakeReply)
Q_DECLARE_METATYPE(api::Json)
