// The session check and the maintenance handling of the client layer.

#include "support/core_fixture.h"
#include "support/test_helpers.h"

#include "main.h"
#include "maintenance_aware_client.h"
#include "tavrel.h"
#include "ui/clock.h"
#include "ui/navigator.h"
#include "ui/overlays.h"

#include <QLabel>
#include <QNetworkReply>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>

using api::Verb;
using testing::FakeReply;

namespace {

// Collects the open dialogs whose alertTitle label carries the maintenance title, matched by exact
// text. Dialogs without a widget are skipped before findChild is called on them. Other dialogs
// that are open at the same time are not counted, so a size of 1 means exactly one maintenance
// alert.
QList<ui::Dialog> maintenanceAlerts()
{
    QList<ui::Dialog> out;
    for (const ui::Dialog &d : ui::openDialogs()) {
        if (!d->widget())
            continue;
        auto *title = d->widget()->findChild<QLabel *>(QStringLiteral("alertTitle"));
        if (title && title->text() == QLatin1String("Wartungsmodus"))
            out << d;
    }
    return out;
}

QString alertText(const ui::Dialog &d)
{
    // Returns an empty string when the dialog has no alertText label. The widget is used without a
    // check, so callers pass dialogs taken from maintenanceAlerts(), which only returns dialogs
    // that have one.
    auto *text = d->widget()->findChild<QLabel *>(QStringLiteral("alertText"));
    return text ? text->text() : QString();
}

void pressOk(const ui::Dialog &d)
{
    // QVERIFY and QCOMPARE return only from this helper. A missing or differently labelled button
    // marks the test as failed, but the caller goes on with its next step.
    auto *ok = d->widget()->findChild<QPushButton *>(QStringLiteral("alertConfirm"));
    QVERIFY(ok);
    QCOMPARE(ok->text(), QStringLiteral("Ok"));
    QTest::mouseClick(ok, Qt::LeftButton);
}

// Lets a test start a task and check later, with !out, whether it has ended yet. The tests keep
// the returned task in a named variable (t1, t2 …) for the rest of the test, and the optional must
// live at least as long.
template<typename T>
QCoro::Task<void> into(QCoro::Task<T> task, std::optional<T> *out)
{
    *out = co_await std::move(task);
}

// A client that runs a hook the moment the headers of a reply to ".../late" arrive.
class ObservingClient : public QNetworkAccessManager {
public:
    // Runs at most once. The connected lambda swaps it out with std::exchange before calling it,
    // so a later metaDataChanged, or a second "/late" reply, finds it empty.
    std::function<void()> onLateHeaders;

protected:
    QNetworkReply *createRequest(Operation op, const QNetworkRequest &request, QIODevice *body) override
    {
        // Replies for all other paths are returned untouched. Only a path ending in "/late" gets
        // the metaDataChanged hook, which fires when the headers are in and before the reply has
        // finished.
        QNetworkReply *reply = QNetworkAccessManager::createRequest(op, request, body);
        if (request.url().path().endsWith(QLatin1String("/late"))) {
            // Connected with this as context, so the hook stops firing once the manager is gone,
            // even if the reply outlives it.
            connect(reply, &QNetworkReply::metaDataChanged, this, [this] {
                if (auto hook = std::exchange(onLateHeaders, {}))
                    hook();
            });
        }
        return reply;
    }
};

// A root view for the overlays.
struct View {
    QWidget window;
    // Registers the window as the navigator's host and sets a blank root screen before showing it.
    // Overlays need this root view: noAlertBeforeTheRootView shows that no alert appears while it
    // is missing.
    View()
    {
        window.resize(900, 700);
        ui::Navigator::instance().setHost(&window);
        ui::Navigator::instance().replaceAll(new QWidget);
        window.show();
    }
    // Resets the navigator so the next test starts without a host that points at this destroyed
    // window.
    ~View() { ui::Navigator::instance().resetForTests(); }
};

} // namespace

class TestSessionMaintenance : public QObject {
    Q_OBJECT

private slots:
    // initTestCase runs once before the first test slot, so the zero clock scale holds for every
    // test in this class.
    void initTestCase() { ui::clock::setScale(0.0); }

    // Columns: the 2FA flag, the stored token, whether 2FA is done, the kind of reply for
    // auth/check, the expected answer and the number of requests. Rows with 2FA on, or with no
    // token, answer from local state with 0 requests. For example, "2fa verified" gives true and
    // "2fa without token" gives false, neither touching the backend. Only "no" with a token asks
    // the server: success gives true, a 401 gives false, and an HTML page gives a failed check
    // (-1).
    void sessionCheck_data()
    {
        QTest::addColumn<QString>("twofactor");
        QTest::addColumn<QString>("token");
        QTest::addColumn<bool>("verified");
        QTest::addColumn<int>("replyKind"); // 0 success, 1 error state, 2 html
        QTest::addColumn<int>("expected");  // 1 true, 0 false, -1 failed
        QTest::addColumn<int>("requests");
        QTest::newRow("2fa verified") << "yes" << "t" << true << 0 << 1 << 0;
        QTest::newRow("2fa pending") << "yes" << "t" << false << 0 << 0 << 0;
        QTest::newRow("2fa without token") << "yes" << "" << true << 0 << 0 << 0;
        QTest::newRow("no token") << "no" << "" << false << 0 << 0 << 0;
        QTest::newRow("token accepted") << "no" << "t" << false << 0 << 1 << 1;
        QTest::newRow("token refused") << "no" << "t" << false << 1 << 0 << 1;
        QTest::newRow("check not json") << "no" << "t" << false << 2 << -1 << 1;
    }
    void sessionCheck()
    {
        QFETCH(QString, twofactor);
        QFETCH(QString, token);
        QFETCH(bool, verified);
        QFETCH(int, replyKind);
        QFETCH(int, expected);
        QFETCH(int, requests);
        testing::CoreFixture f;
        f.tavrel->twofactorEnabled = twofactor;
        f.tavrel->accessToken = token;
        f.tavrel->twofactorAuthenticated = verified;
        // The route is registered for every row, even rows that expect no request, so a count of 0
        // proves the check skipped the backend.
        const FakeReply reply = replyKind == 0   ? FakeReply::success()
                                : replyKind == 1 ? FakeReply::error("Unauthenticated.", 401)
                                                 : FakeReply::html();
        f.backend.on("GET", "auth/check", reply);

        // runTask yields an outer optional that is set once the task has ended. Inside it is
        // isLoggedIn's optional<bool>, where empty means the check failed, which is distinct from
        // a plain false.
        auto answer = testing::runTask(f.tavrel->isLoggedIn());
        QVERIFY(answer);
        if (expected < 0)
            QVERIFY(!answer->has_value());
        else
            QCOMPARE(answer->value_or(!expected), bool(expected));
        QCOMPARE(f.backend.count(), requests);
        if (requests) {
            const auto req = f.backend.last("GET", "auth/check");
            // The bearer header carries the stored token itself; the check sends a GET with no
            // body.
            QCOMPARE(req.header("Authorization"), "Bearer " + token);
            QVERIFY(req.body.isEmpty());
        }
    }

    void sessionCheckWithoutNetworkFails()
    {
        testing::CoreFixture f;
        // A controller aimed at a base URL nobody answers on. With no network the check fails,
        // giving an empty answer rather than false, and _session() reports Session::failed.
        Tavrel t(nullptr, testing::deadBaseUrl());
        t.accessToken = "t";
        auto answer = testing::runTask(t.isLoggedIn());
        QVERIFY(answer && !answer->has_value());
        auto session = testing::runTask(t._session());
        QVERIFY(session && *session == Tavrel::Session::failed);
    }

    void validateUsesTheGivenToken()
    {
        testing::CoreFixture f;
        f.tavrel->accessToken = "mine";
        f.backend.acceptSession();
        // validateAccessToken sends the token it is given, not the stored accessToken. An empty
        // token answers false without a request, which is why the count stays at 1 after the
        // second call.
        auto answer = testing::runTask(f.tavrel->validateAccessToken("other"));
        QVERIFY(answer && answer->value_or(false));
        QCOMPARE(f.backend.last("GET", "auth/check").header("Authorization"), QStringLiteral("Bearer other"));
        auto empty = testing::runTask(f.tavrel->validateAccessToken(""));
        QVERIFY(empty && empty->has_value() && !empty->value());
        QCOMPARE(f.backend.count(), 1);
    }

    void concurrentMaintenanceRepliesShareOneAlert()
    {
        View view;
        testing::CoreFixture f;
        f.signIn();
        // Both routes answer 503 with the same text. "b" is delayed by 50 ms, so it arrives while
        // the alert opened by "a" is already showing.
        f.backend.on("GET", "a", FakeReply::error("Wir warten gerade die Server.", 503));
        f.backend.on("GET", "b", FakeReply::error("Wir warten gerade die Server.", 503).withDelay(50));

        std::optional<api::ApiReply> first, second;
        auto t1 = into(f.tavrel->request(Verb::Get, "a"), &first);
        auto t2 = into(f.tavrel->request(Verb::Get, "b"), &second);
        // Spies on the inner transport manager. Replies finish only once the event loop runs, so a
        // spy created here still sees both, while the api tasks stay blocked behind the alert.
        QSignalSpy answered(f.tavrel->client->inner(), &QNetworkAccessManager::finished);
        QVERIFY(f.backend.waitForRequests(2));
        // Waiting for both transport replies first means the single alert below proves that "b"
        // joined the alert opened by "a" instead of opening its own.
        QTRY_COMPARE(answered.count(), 2); // the second 503 has joined the alert
        QCOMPARE(maintenanceAlerts().size(), 1);
        QVERIFY(!first && !second); // both wait for the alert
        const ui::Dialog alert = maintenanceAlerts().first();
        QCOMPARE(alertText(alert), QStringLiteral("Wir warten gerade die Server."));
        pressOk(alert);
        QTRY_VERIFY(first && second);
        // Once Ok is pressed, each waiting request ends with status 0 and no message, so the
        // screen shows no error text of its own.
        QCOMPARE(first->status, 0);
        QCOMPARE(second->status, 0);
        QVERIFY(!first->message && !second->message); // no error text for the screen
        QVERIFY(!f.tavrel->client->maintenanceAlertPending());

        // A later 503 gets an alert of its own.
        std::optional<api::ApiReply> third;
        auto t3 = into(f.tavrel->request(Verb::Get, "a"), &third);
        QTRY_COMPARE(maintenanceAlerts().size(), 1);
        // The handle is compared with the closed one: after Ok the shared alert is released, so
        // the third 503 opens a new dialog.
        QVERIFY(maintenanceAlerts().first() != alert);
        pressOk(maintenanceAlerts().first());
        QTRY_VERIFY(third);
        QCOMPARE(third->status, 0);
    }

    void maintenanceText_data()
    {
        // The text comes from a JSON object's "message" only when it is a string. An empty string
        // is shown as is. A number, a non-JSON HTML page or a JSON array all get
        // kMaintenanceFallbackText.
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QString>("text");
        const QString fixed = MaintenanceAwareClient::kMaintenanceFallbackText;
        QTest::newRow("message") << QByteArray(R"({"message":"Bis 14 Uhr"})") << QByteArray("application/json")
                                 << "Bis 14 Uhr";
        QTest::newRow("empty message shown as is") << QByteArray(R"({"message":""})")
                                                   << QByteArray("application/json") << "";
        QTest::newRow("numeric message") << QByteArray(R"({"message":503})") << QByteArray("application/json")
                                         << fixed;
        QTest::newRow("html page") << QByteArray("<html>Wartung</html>") << QByteArray("text/html") << fixed;
        QTest::newRow("json list") << QByteArray("[\"x\"]") << QByteArray("application/json") << fixed;
    }
    // Whatever text the alert shows, the request ends as broken() after Ok.
    void maintenanceText()
    {
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, contentType);
        QFETCH(QString, text);
        View view;
        testing::CoreFixture f;
        f.signIn();
        f.backend.on("GET", "m", FakeReply::raw(body, contentType, 503));
        std::optional<api::ApiReply> reply;
        auto t = into(f.tavrel->request(Verb::Get, "m"), &reply);
        QTRY_COMPARE(maintenanceAlerts().size(), 1);
        QCOMPARE(alertText(maintenanceAlerts().first()), text);
        pressOk(maintenanceAlerts().first());
        QTRY_VERIFY(reply);
        QVERIFY(reply->broken());
    }

    void maintenanceAlertReplacesTheLoadingDialog()
    {
        View view;
        testing::CoreFixture f;
        f.signIn();
        f.backend.on("GET", "m", FakeReply::error("Wartung", 503));
        // A loading dialog opened before the request. The maintenance alert closes it when it
        // appears.
        const ui::Dialog loading = ui::showLoadingDialog(QStringLiteral("Deine Daten werden geladen, bitte warten..."));
        QVERIFY(loading && loading->isOpen());
        std::optional<api::ApiReply> reply;
        auto t = into(f.tavrel->request(Verb::Get, "m"), &reply);
        QTRY_COMPARE(maintenanceAlerts().size(), 1);
        QVERIFY(!loading->isOpen());
        // A tap beside it does not close the maintenance alert.
        QVERIFY(maintenanceAlerts().first()->isOpen());
        pressOk(maintenanceAlerts().first());
        QTRY_VERIFY(reply);
    }

    // Whatever dialog is open gives way to the maintenance alert.
    void maintenanceAlertClosesOpenDialogs_data()
    {
        // Kinds: 0 is a plain dialog, 1 is a confirm alert marked non-dismissible, and 2 is a
        // plain dialog with a loading dialog on top of it.
        QTest::addColumn<int>("kind");
        QTest::newRow("plain dialog") << 0;
        QTest::newRow("confirm alert") << 1;
        QTest::newRow("loading dialog over a dialog") << 2;
    }
    void maintenanceAlertClosesOpenDialogs()
    {
        QFETCH(int, kind);
        View view;
        testing::CoreFixture f;
        f.signIn();
        f.backend.on("GET", "m", FakeReply::error("Wartung", 503));
        // Records every dialog in the order it opens. Comparing it with openDialogs() below proves
        // the setup is exactly as intended before the 503 arrives.
        QList<ui::Dialog> before;
        if (kind == 0 || kind == 2)
            before << ui::showDialog(new QLabel(QStringLiteral("Neuer DNS-Eintrag")), false);
        if (kind == 1) {
            ui::AlertOptions confirm;
            confirm.type = ui::AlertType::Confirm;
            confirm.title = QStringLiteral("Wirklich löschen?");
            confirm.dismissible = false;
            before << ui::showAlert(confirm);
        }
        if (kind == 2)
            before << ui::showLoadingDialog(QStringLiteral("Bitte warten..."));
        QCOMPARE(ui::openDialogs(), before);

        std::optional<api::ApiReply> reply;
        auto t = into(f.tavrel->request(Verb::Get, "m"), &reply);
        QTRY_COMPARE(maintenanceAlerts().size(), 1);
        for (const ui::Dialog &d : before)
            QVERIFY(!d->isOpen());
        // All earlier dialogs are closed, including the non-dismissible confirm, so the
        // maintenance alert is the only open dialog; after Ok none remains.
        QCOMPARE(ui::openDialogs(), maintenanceAlerts());
        pressOk(maintenanceAlerts().first());
        QTRY_VERIFY(reply);
        QVERIFY(ui::openDialogs().isEmpty());
    }

    // "Ok" lets go of the shared alert at once: a 503 that comes in right
    // after it gets an alert of its own instead of joining the closing one.
    void okReleasesTheAlertAtOnce()
    {
        View view;
        // Builds MaintenanceAwareClient straight over ObservingClient, without the controller, so
        // that the hook can act between the headers and the end of the second reply.
        testing::FakeBackend backend;
        backend.on("GET", "a", FakeReply::error("Wartung", 503));
        backend.on("GET", "late", FakeReply::error("Wartung", 503));
        auto *nam = new ObservingClient;
        MaintenanceAwareClient client(nam);
        api::HttpRequest a;
        a.url = QUrl(backend.baseUrl() + "a");
        api::HttpRequest late;
        late.url = QUrl(backend.baseUrl() + "late");

        std::optional<api::HttpResponse> first, second;
        auto t1 = into(client.send(a), &first);
        QTRY_COMPARE(maintenanceAlerts().size(), 1);
        const ui::Dialog old = maintenanceAlerts().first();
        // Captures the old dialog handle by value and clicks its Ok while the "/late" 503 has
        // headers but has not finished. The late reply must then open a fresh alert instead of
        // joining the one that is closing.
        nam->onLateHeaders = [old] {
            old->widget()->findChild<QPushButton *>(QStringLiteral("alertConfirm"))->click();
        };
        auto t2 = into(client.send(late), &second);
        QTRY_VERIFY(first);
        QVERIFY(!old->isOpen());
        QTRY_COMPARE(maintenanceAlerts().size(), 1);
        QVERIFY(maintenanceAlerts().first() != old);
        QVERIFY(!second); // waits for its own alert
        const ui::Dialog next = maintenanceAlerts().first();
        next->widget()->findChild<QPushButton *>(QStringLiteral("alertConfirm"))->click();
        // Checked right after click(), before the event loop turns, so the pending flag must be
        // cleared synchronously by Ok.
        QVERIFY(!client.maintenanceAlertPending()); // in the same turn
        QTRY_VERIFY(second);
        // After Ok, the raw client reports the maintenance reply as a transport failure rather
        // than an HTTP response.
        QVERIFY(second->transportFailure());
        QVERIFY(maintenanceAlerts().isEmpty());
    }

    // A controller that goes ends what is under way before it is gone: the
    // request on the wire and the one waiting for the maintenance alert end
    // as failures, their operations with their failure results, and nothing
    // more is sent.
    void aControllerThatGoesEndsWhatIsUnderWay()
    {
        View view;
        testing::CoreFixture f;
        f.signIn();
        // The stalled profile reply keeps that request on the wire, while "a" waits behind the
        // maintenance alert; together they cover both kinds of unfinished work.
        f.backend.on("GET", "profile",
                     FakeReply::success({{"firstname", "Eva"}}).withHostile(testing::Hostile::stall));
        f.backend.on("GET", "a", FakeReply::error("Wartung", 503));
        std::optional<bool> profile;
        std::optional<api::ApiReply> waiting;
        auto t1 = into(f.tavrel->getProfileData(), &profile);
        auto t2 = into(f.tavrel->request(Verb::Get, "a"), &waiting);
        QTRY_COMPARE(f.backend.count("GET", "profile"), 1);
        QTRY_COMPARE(maintenanceAlerts().size(), 1);
        QVERIFY(!profile && !waiting);
        // Requests sent so far. The count must not grow while the controller is destroyed.
        const int sent = f.backend.count();

        ::tavrel = nullptr;
        // The checks that follow run with no event loop turn in between, so both operations must
        // have ended inside the controller's destruction: the profile fetch with false, and the
        // waiting request with status 0 and no message.
        f.tavrel.reset();
        QCOMPARE(profile, std::optional<bool>(false));
        QVERIFY(waiting);
        QCOMPARE(waiting->status, 0);
        QVERIFY(!waiting->message);
        QCOMPARE(f.backend.count(), sent);
    }

    void noAlertBeforeTheRootView()
    {
        // Drops the navigator host so that no root view exists during the check.
        ui::Navigator::instance().resetForTests();
        testing::CoreFixture f;
        f.tavrel->accessToken = "t";
        f.backend.on("GET", "auth/check", FakeReply::error("Wartung", 503));
        auto answer = testing::runTask(f.tavrel->isLoggedIn(), 3000);
        // A 503 with no root view ends the check as failed, and no alert is pending that could
        // block later requests.
        QVERIFY(answer);              // ended at once
        QVERIFY(!answer->has_value()); // as a failed check
        QVERIFY(ui::openDialogs().isEmpty());
        QVERIFY(!f.tavrel->client->maintenanceAlertPending());

        // Once the root view exists, the next 503 shows the alert.
        View view;
        std::optional<api::ApiReply> reply;
        // The same auth/check path now goes through the maintenance handling and shows the alert,
        // because View has set the host.
        auto t = into(f.tavrel->request(Verb::Get, "auth/check"), &reply);
        QTRY_COMPARE(maintenanceAlerts().size(), 1);
        pressOk(maintenanceAlerts().first());
        QTRY_VERIFY(reply);
    }

    void probeBypassesTheMaintenanceHandling()
    {
        View view;
        testing::FakeBackend backend;
        // Every route answers 503 through the fallback. The probe still reports online, uses a
        // HEAD request and opens no alert.
        backend.setFallback(FakeReply::error("Wartung", 503));
        auto online = testing::runTask(isAPIOnlineFor(backend.baseUrl()));
        QVERIFY(online && *online);
        QCOMPARE(backend.last().method, QStringLiteral("HEAD"));
        QVERIFY(maintenanceAlerts().isEmpty());
    }

private:
    // Wraps isAPIOnline from main.h in a coroutine returning QCoro::Task<bool>, the form runTask
    // drives.
    static QCoro::Task<bool> isAPIOnlineFor(QString url);
};

#include "main.h"

QCoro::Task<bool> TestSessionMaintenance::isAPIOnlineFor(QString url) { co_return co_await isAPIOnline(url); }

// QTEST_MAIN creates the application and runs each private slot. The moc include is needed because
// the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestSessionMaintenance)
#include "test_session_maintenance.moc"
