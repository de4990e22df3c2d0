// The controller's persisted entry, reset, getters and the product model.

#include "support/core_fixture.h"
#include "support/test_helpers.h"

#include "clock.h"
#include "models/auth.h"
#include "models/product.h"
#include "platform/serial_queue.h"
#include "tavrel.h"
#include "wait_list.h"

#include <QCryptographicHash>
#include <QSignalSpy>
#include <QTest>

#include <limits>
#include <memory>

using api::Json;

namespace {

QString entryText(const Json &j) { return QString::fromStdString(j.dump()); }

// A job that holds the queue until its gate opens (or is cancelled).
QCoro::Task<void> holdUntil(WaitList *gate, bool *ran)
{
    *ran = true;
    // ran is set before the first suspension, so it shows the queue actually started this job. The
    // job then waits until the gate opens or is cancelled.
    co_await gate->wait();
}

QCoro::Task<void> markDone(QCoro::Task<void> task, bool *done)
{
    // done is set only once the awaited task has finished, however the queue ended it.
    co_await std::move(task);
    *done = true;
}

// Loads a controller from the fixture's stores.
std::unique_ptr<Tavrel> loadFrom(testing::CoreFixture &f)
{
    // Loads from the stores the fixture holds. A load that yields no controller becomes a null
    // pointer, which the tests check with QVERIFY.
    auto loaded = testing::runTask(Tavrel::load(f.backend.baseUrl()));
    return std::unique_ptr<Tavrel>(loaded.value_or(nullptr));
}

} // namespace

// Runs against a fixture's fake stores, fake plugins and fake backend, and a settable clock, so
// nothing here touches real storage or the network.
class TestControllerState : public QObject {
    Q_OBJECT

private slots:
    // The entry lists its keys in a fixed order. It writes doubles with a fraction part, so 12
    // becomes 12.0, keeps integers as integers, stores enums by name and leaves out the access
    // token.
    void entryKeepsKeyOrderAndValueForms()
    {
        testing::CoreFixture f;
        Tavrel &t = *f.tavrel;
        t.money = 12.0;
        t.gender = "Frau";
        t.tickets = 3;
        t.affiliateLinkMoney = 4.5;
        t.productType = ProductType::gameserver;
        t.status = ProductStatus::suspended;
        t.price = 7.0;
        t.memory = 2048;
        const QString text = t.toJson();
        QVERIFY(text.startsWith(QStringLiteral("{\"money\":12.0,\"gender\":\"Frau\",")));
        QVERIFY(text.contains(QStringLiteral("\"price\":7.0")));
        QVERIFY(text.contains(QStringLiteral("\"producttype\":\"gameserver\"")));
        QVERIFY(text.contains(QStringLiteral("\"status\":\"suspended\"")));
        QVERIFY(!text.contains(QStringLiteral("accessToken")));

        // The expected list is the full key order, including keys that were never set, so adding
        // or moving a persisted field changes this list.
        const Json j = Json::parse(text.toStdString());
        QStringList keys;
        for (const auto &[k, v] : j.items())
            keys << QString::fromStdString(k);
        const QStringList expected{
            "money", "gender", "company", "firstname", "lastname", "email", "avatar_url", "monthly_costs",
            "support_pin", "tickets", "affiliate_link", "affiliate_link_clicks", "affiliate_link_money", "productid",
            "producttype", "productname", "domainName", "expire", "status", "statusRaw", "cores", "memory", "disc",
            "price", "lgnurl", "twofactor_enabled", "twofactorAuthenticated", "biometricsOn", "newsOn", "discountOn",
            "loginUsernamePromptDismissed"};
        QCOMPARE(keys, expected);
        // These type checks matter because the reader rejects a fraction where an integer belongs.
        QVERIFY(j["tickets"].is_number_integer());
        QVERIFY(j["memory"].is_number_integer());
        QVERIFY(j["affiliate_link_money"].is_number_float());
    }

    // Saving splits the state: the token goes to the credential store and never into the key-value
    // entry. Reloading from both stores gives back the same entry text, the token and the base
    // URL.
    void roundTrip()
    {
        testing::CoreFixture f;
        Tavrel &t = *f.tavrel;
        t.accessToken = "secret-token";
        t.money = 12.5;
        t.gender = "Herr";
        t.company = "ACME";
        t.firstname = "Eva";
        t.lastname = "Müller";
        t.email = "eva@example.org";
        t.avatarUrl = "https://cdn/a.png?_v=1";
        t.supportPin = "4711";
        t.tickets = 2;
        t.affiliateLink = "https://x/r/1";
        t.affiliateLinkClicks = 9;
        t.affiliateLinkMoney = 1.25;
        t.productId = "42";
        t.productType = ProductType::kvm;
        t.productName = "vps-1";
        t.domainName = "vps-1";
        t.expire = "2026-01-01";
        t.status = ProductStatus::active;
        t.statusRaw = "Active";
        t.price = 9.99;
        t.manageUrl = "https://panel";
        t.twofactorEnabled = "yes";
        t.twofactorAuthenticated = true;
        t.biometricsOn = true;
        t.newsOn = true;
        t.discountOn = false;
        t.loginUsernamePromptDismissed = true;
        QVERIFY(testing::runTask(t.save()));
        QCOMPARE(f.credentials->secret.value_or(""), QStringLiteral("secret-token"));
        QVERIFY(!f.plugins.keyValueStore->values.value("tavrel").contains("secret-token"));

        auto loaded = loadFrom(f);
        QVERIFY(loaded);
        // One comparison of toJson covers every persisted field, including the non-ASCII last
        // name.
        QCOMPARE(loaded->toJson(), t.toJson());
        QCOMPARE(loaded->accessToken.value(), QStringLiteral("secret-token"));
        QCOMPARE(loaded->lastname.value(), QStringLiteral("Müller"));
        QCOMPARE(loaded->productType.value(), ProductType::kvm);
        QCOMPARE(loaded->baseUrl(), f.backend.baseUrl());
    }

    // An entry that is absent or malformed, or that has a wrong-typed value for any one key,
    // counts as nothing stored. Integers past the 64-bit range count the same way.
    void unreadableEntryCountsAsAbsent_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::newRow("absent") << QString();
        QTest::newRow("not json") << "{money: 1";
        QTest::newRow("a list") << "[1,2]";
        QTest::newRow("text where a number belongs") << R"({"money":"12","email":"a@b"})";
        QTest::newRow("fraction where an integer belongs") << R"({"tickets":1.5,"email":"a@b"})";
        QTest::newRow("number where a text belongs") << R"({"firstname":7,"email":"a@b"})";
        QTest::newRow("text where a flag belongs") << R"({"newsOn":"true","email":"a@b"})";
        QTest::newRow("number for gender") << R"({"gender":1,"email":"a@b"})";
        QTest::newRow("number for the product type") << R"({"producttype":2,"email":"a@b"})";
        QTest::newRow("flag for the status") << R"({"status":true,"email":"a@b"})";
        QTest::newRow("text for the unread verified flag") << R"({"twofactorAuthenticated":"yes","email":"a@b"})";
        QTest::newRow("number for the old token key") << R"({"accessToken":5,"email":"a@b"})";
        QTest::newRow("integer beyond 64 bits") << R"({"tickets":18446744073709551615,"email":"a@b"})";
        QTest::newRow("negative integer beyond 64 bits") << R"({"memory":-9223372036854775809,"email":"a@b"})";
    }
    // Even with a token in the credential store, an unreadable entry gives a signed-out controller
    // with default values. isLoggedIn then answers false without sending any request.
    void unreadableEntryCountsAsAbsent()
    {
        QFETCH(QString, entry);
        testing::CoreFixture f;
        if (!entry.isNull())
            f.plugins.keyValueStore->values["tavrel"] = entry;
        f.credentials->secret = "stale";
        auto t = loadFrom(f);
        QVERIFY(t);
        QCOMPARE(t->email.value(), QString());
        QCOMPARE(t->accessToken.value(), QString()); // no sign-in session
        QCOMPARE(t->twofactorEnabled.value(), QStringLiteral("no"));
        QCOMPARE(t->money.value(), 0.0);
        QCOMPARE(t->productType.value(), ProductType::unknown);
        QCOMPARE(t->status.value(), ProductStatus::unknown);
        // An empty answer would become true here, so only a definite false passes.
        QVERIFY(!testing::runTask(t->isLoggedIn())->value_or(true));
        QCOMPARE(f.backend.count(), 0);
    }

    // Gender is normalised on reading, and an empty or absent value gets the default text. A whole
    // money number reads as a double, and the verified flag is taken from biometricsOn, not from
    // its own stored key.
    void readingValues_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("gender");
        QTest::addColumn<bool>("verified");
        QTest::addColumn<double>("money");
        QTest::newRow("Frau") << R"({"gender":"Frau"})" << "Frau" << false << 0.0;
        QTest::newRow("FEMALE") << R"({"gender":"FEMALE"})" << "Frau" << false << 0.0;
        QTest::newRow("MALE") << R"({"gender":"MALE"})" << "Herr" << false << 0.0;
        QTest::newRow("empty") << R"({"gender":""})" << "Ohne Anrede" << false << 0.0;
        QTest::newRow("absent") << R"({})" << "Ohne Anrede" << false << 0.0;
        QTest::newRow("whole money without point") << R"({"money":12})" << "Ohne Anrede" << false << 12.0;
        QTest::newRow("verified from biometricsOn")
            << R"({"twofactorAuthenticated":false,"biometricsOn":true})" << "Ohne Anrede" << true << 0.0;
        QTest::newRow("verified not read back")
            << R"({"twofactorAuthenticated":true,"biometricsOn":false})" << "Ohne Anrede" << false << 0.0;
    }
    // fromJson is called directly, so no stores or fixture take part.
    void readingValues()
    {
        QFETCH(QString, entry);
        QFETCH(QString, gender);
        QFETCH(bool, verified);
        QFETCH(double, money);
        std::unique_ptr<Tavrel> t(Tavrel::fromJson(entry));
        QVERIFY(t);
        QCOMPARE(t->gender.value(), gender);
        QCOMPARE(t->twofactorAuthenticated.value(), verified);
        QCOMPARE(t->money.value(), money);
    }

    // Integers wider than 32 bits, negative ones and the largest 64-bit value must all be read
    // without narrowing.
    void wideIntegersAreReadWhole_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<qint64>("value");
        QTest::newRow("tickets past 32 bits") << "tickets" << qint64(2147483648LL);
        QTest::newRow("clicks at 2^40") << "affiliate_link_clicks" << qint64(1099511627776LL);
        QTest::newRow("negative memory past 32 bits") << "memory" << qint64(-8589934593LL);
        QTest::newRow("largest 64-bit memory") << "memory" << std::numeric_limits<qint64>::max();
    }
    void wideIntegersAreReadWhole()
    {
        QFETCH(QString, key);
        QFETCH(qint64, value);
        // For the first row the text is "tickets":2147483648, one past the largest signed 32-bit
        // value.
        const QString field = QStringLiteral("\"%1\":%2").arg(key).arg(value);
        testing::CoreFixture f;
        f.plugins.keyValueStore->values["tavrel"] = "{\"email\":\"a@b\"," + field + "}";
        auto t = loadFrom(f);
        QVERIFY(t);
        QCOMPARE(t->email.value(), QStringLiteral("a@b"));
        // Reads the field named by the row; any key other than the first two reads memory.
        const qint64 read = key == "tickets"               ? t->tickets.value()
                            : key == "affiliate_link_clicks" ? t->affiliateLinkClicks.value()
                                                             : t->memory.value();
        QCOMPARE(read, value);
        // The same text must appear in the written entry, so writing neither narrows the value nor
        // turns it into a float.
        QVERIFY(t->toJson().contains(field)); // and written back whole
    }

    // A stored verified flag with biometrics off reads as false. isLoggedIn then answers a
    // definite false with no request, even though a token is stored.
    void pendingSecondFactorDoesNotSurviveARestart()
    {
        testing::CoreFixture f;
        f.plugins.keyValueStore->values["tavrel"] =
            R"({"twofactor_enabled":"yes","twofactorAuthenticated":true,"biometricsOn":false})";
        f.credentials->secret = "tok";
        auto t = loadFrom(f);
        QVERIFY(t);
        QVERIFY(!t->twofactorAuthenticated.value());
        auto answer = testing::runTask(t->isLoggedIn());
        QVERIFY(answer && answer->has_value() && !answer->value());
        QCOMPARE(f.backend.count(), 0);
    }

    // At the end of the process no coroutine is left to finish a queued
    // write: the newest entry still reaches the store.
    void pendingSavesFinishBeforeTheEnd()
    {
        testing::CoreFixture f;
        Tavrel &t = *f.tavrel;
        // With nothing queued it returns true even with a limit as small as 10.
        QVERIFY(t.finishPendingSaves(10)); // nothing queued
        t.email = QStringLiteral("first@example.org");
        // Saves are fired without awaiting; both must drain, and the second, newer entry is what
        // the store keeps.
        t.save();
        t.email = QStringLiteral("last@example.org");
        t.save();
        QVERIFY(t.finishPendingSaves(10000));
        QVERIFY(f.plugins.keyValueStore->values["tavrel"].contains("last@example.org"));
    }

    // Jobs still waiting their turn end with the queue, unrun; the one
    // running finishes on its own.
    void aQueueThatGoesEndsItsWaitingJobs()
    {
        auto queue = std::make_unique<platform::SerialQueue>();
        WaitList gate;
        bool firstRan = false, secondRan = false, firstDone = false, secondDone = false;
        auto first = markDone(queue->run([&gate, &firstRan] { return holdUntil(&gate, &firstRan); }), &firstDone);
        auto second =
            markDone(queue->run([&gate, &secondRan] { return holdUntil(&gate, &secondRan); }), &secondDone);
        // run starts the first job at once up to its wait, so firstRan is already true with no
        // event loop turn.
        QVERIFY(firstRan && !secondRan);
        QVERIFY(!firstDone && !secondDone);
        // Destroying the queue completes the second task straight away without calling its job.
        queue.reset();
        QVERIFY(secondDone);
        QVERIFY(!secondRan);
        QVERIFY(!firstDone);
        // Cancelling the gate resumes the first job, and its wrapper completes even though its
        // queue is gone.
        gate.cancel();
        QVERIFY(firstDone);
    }

    // A token found under the old key is used, moved into the credential store on the next save
    // and dropped from the entry.
    void oldAccessTokenKeyMigrates()
    {
        testing::CoreFixture f;
        f.plugins.keyValueStore->values["tavrel"] = R"({"email":"a@b","accessToken":"legacy"})";
        auto t = loadFrom(f);
        QVERIFY(t);
        QCOMPARE(t->accessToken.value(), QStringLiteral("legacy"));
        QVERIFY(testing::runTask(t->save()));
        QCOMPARE(f.credentials->secret.value_or(""), QStringLiteral("legacy"));
        QVERIFY(!f.plugins.keyValueStore->values["tavrel"].contains("accessToken"));

        // A damaged token, stored or old, counts as absent and is never sent.
        for (const char *stored : {R"({"accessToken":"legacy\r\nX-Injected: yes"})", R"({"email":"a@b"})"}) {
            f.plugins.keyValueStore->values["tavrel"] = stored;
            // The credential store's token carries a line break too, so in each pass every source
            // of the token is damaged.
            f.credentials->secret = QStringLiteral("tok\nX-Injected: yes");
            auto damaged = loadFrom(f);
            QVERIFY(damaged);
            QCOMPARE(damaged->accessToken.value(), QString());
            // A damaged token set by hand is not sent either: the request has neither an
            // Authorization nor the injected header.
            damaged->accessToken = QStringLiteral("set\r\nX-Injected: yes");
            f.backend.on("GET", "probe", testing::FakeReply::success());
            QVERIFY(testing::runTask(damaged->request(api::Verb::Get, "probe")));
            QVERIFY(!f.backend.last("GET", "probe").hasHeader("Authorization"));
            QVERIFY(!f.backend.last("GET", "probe").hasHeader("X-Injected"));
        }

        // The credential store's token wins over an old key.
        f.plugins.keyValueStore->values["tavrel"] = R"({"accessToken":"legacy"})";
        f.credentials->secret = "current";
        auto again = loadFrom(f);
        QCOMPARE(again->accessToken.value(), QStringLiteral("current"));
    }

    // Reset clears the token and every account field but keeps the device's biometricsAvailable
    // and the last error. It removes other keys from the store and writes the entry back with
    // empty values.
    void resetClearsTheAccountButKeepsTheDevice()
    {
        testing::CoreFixture f;
        Tavrel &t = *f.tavrel;
        t.accessToken = "tok";
        t.email = "a@b";
        t.company = "ACME";
        t.street = "Weg";
        t.houseNumber = "1";
        t.postalCode = "12345";
        t.city = "Berlin";
        t.country = "DE";
        t.telephone = "0301";
        t.birthdate = "1990-01-01";
        t.ip = "10.0.0.1";
        t.suspensionReason = QString("unpaid");
        t.suspensionDaysLeft = 3;
        t.kvmRootPassword = "root!";
        t.role = "admin";
        t.biometricsOn = true;
        t.biometricsAvailable = true;
        t.products = QList<Produkt>{Produkt{}};
        t.lastError = QString("kept");
        f.plugins.keyValueStore->values["other"] = "x";
        QVERIFY(testing::runTask(t.save()));

        QVERIFY(testing::runTask(t.reset()));
        QCOMPARE(t.accessToken.value(), QString());
        QCOMPARE(t.company.value(), QString());
        QCOMPARE(t.street.value(), QString());
        QCOMPARE(t.houseNumber.value(), QString());
        QCOMPARE(t.postalCode.value(), QString());
        QCOMPARE(t.city.value(), QString());
        QCOMPARE(t.country.value(), QString());
        QCOMPARE(t.telephone.value(), QString());
        QCOMPARE(t.birthdate.value(), QString());
        QCOMPARE(t.ip.value(), QString());
        QVERIFY(!t.suspensionReason.value());
        QVERIFY(!t.suspensionDaysLeft.value());
        QCOMPARE(t.kvmRootPassword.value(), QString());
        QVERIFY(!t.isStaff());
        QVERIFY(!t.biometricsOn.value());
        QVERIFY(t.biometricsAvailable.value()); // a property of the device
        QVERIFY(t.products.value().isEmpty());
        // Gender resets to an empty string, not to the default text the reader gives an absent
        // gender.
        QCOMPARE(t.gender.value(), QString());
        QCOMPARE(t.twofactorEnabled.value(), QStringLiteral("no"));
        QCOMPARE(t.lastError.value_or(""), QStringLiteral("kept"));

        QVERIFY(!f.credentials->secret);
        // Reset removes other keys from the key-value store too, not just the controller's entry.
        QVERIFY(!f.plugins.keyValueStore->values.contains("other"));
        const QString stored = f.plugins.keyValueStore->values.value("tavrel");
        // The written entry keeps its keys, holding empty strings.
        QVERIFY(stored.contains("\"company\":\"\""));
        QVERIFY(stored.contains("\"gender\":\"\""));
    }

    // An unawaited save whose token write is slowed to 80 ms must still land before the reset's
    // removal. The log then shows the write followed by the removal, and no token is left.
    void lateTokenWriteCannotOutliveSignOut()
    {
        testing::CoreFixture f;
        f.credentials->writeDelayMs = 80; // the write finishes after the removal would
        Tavrel &t = *f.tavrel;
        t.accessToken = "tok";
        t.save(); // not awaited, like the operations do
        QVERIFY(testing::runTask(t.reset()));
        QVERIFY(!f.credentials->secret);
        QCOMPARE(f.credentials->log, QStringList({"write:tok", "remove"}));
    }

    // An unawaited save followed by an awaited one: after the second completes, the store holds
    // the value set last.
    void savesWriteTheNewestValues()
    {
        testing::CoreFixture f;
        Tavrel &t = *f.tavrel;
        t.email = "first@x";
        t.save();
        t.email = "second@x";
        QVERIFY(testing::runTask(t.save()));
        QVERIFY(f.plugins.keyValueStore->values.value("tavrel").contains("second@x"));
    }

    // Staff means the flag is set or the role is exactly admin or support. The match is
    // case-sensitive, so Admin does not count.
    void isStaff_data()
    {
        QTest::addColumn<bool>("flag");
        QTest::addColumn<QString>("role");
        QTest::addColumn<bool>("expected");
        QTest::newRow("flag") << true << "" << true;
        QTest::newRow("admin") << false << "admin" << true;
        QTest::newRow("support") << false << "support" << true;
        QTest::newRow("Admin is no role") << false << "Admin" << false;
        QTest::newRow("customer") << false << "customer" << false;
    }
    void isStaff()
    {
        QFETCH(bool, flag);
        QFETCH(QString, role);
        QFETCH(bool, expected);
        Tavrel t;
        t.staffFlag = flag;
        t.role = role;
        QCOMPARE(t.isStaff(), expected);
    }

    // Without email or avatar the URL is empty. Otherwise the email is trimmed and lower-cased,
    // its MD5 in hex forms an avatar path with size 200, and a set avatarUrl replaces that URL
    // entirely.
    void avatarDisplayUrl()
    {
        Tavrel t;
        QCOMPARE(t.avatarDisplayUrl(), QString());
        t.email = "  Eva.Mueller@Example.ORG ";
        const QString md5 = QString::fromLatin1(
            QCryptographicHash::hash("eva.mueller@example.org", QCryptographicHash::Md5).toHex());
        QVERIFY(t.avatarDisplayUrl().endsWith("/avatar/" + md5 + "?s=200"));
        t.avatarUrl = "https://cdn/me.png";
        QCOMPARE(t.avatarDisplayUrl(), QStringLiteral("https://cdn/me.png"));
    }

    // Four tiles in a fixed order. Money is shown with two decimals and a euro sign, so 12.5
    // becomes 12.50€.
    void dashboardTiles()
    {
        testing::CoreFixture f;
        Tavrel &t = *f.tavrel;
        t.money = 12.5;
        t.tickets = 4;
        t.supportPin = "0815";
        auto tiles = t.dashboardGridItems();
        QCOMPARE(tiles.size(), 4);
        QCOMPARE(tiles[0].title, QStringLiteral("Guthaben"));
        QCOMPARE(tiles[0].value, QStringLiteral("12.50€"));
        QCOMPARE(tiles[1].title, QStringLiteral("Monatliche Kosten"));
        QCOMPARE(tiles[1].value, QStringLiteral("0.00€"));
        QCOMPARE(tiles[2].value, QStringLiteral("4"));
        QCOMPARE(tiles[3].value, QStringLiteral("0815"));
        QCOMPARE(tiles[0].color, QColor(0x3B, 0x6F, 0xEA));
        // Only the tickets tile can be tapped; it opens a URL ending in /tickets in an external
        // application.
        QVERIFY(!tiles[0].onTap && !tiles[1].onTap && !tiles[3].onTap);
        QVERIFY(tiles[2].onTap);
        tiles[2].onTap();
        QTRY_COMPARE(f.plugins.urlOpener->launched.size(), 1);
        QVERIFY(f.plugins.urlOpener->launched.first().endsWith("/tickets"));
        QCOMPARE(f.plugins.urlOpener->modes.first(), QStringLiteral("externalApplication"));

        // Monthly costs are the sum of the product prices: 4.99 plus 10.0 gives 14.99€.
        Produkt a, b;
        a.price = 4.99;
        b.price = 10.0;
        t.products = QList<Produkt>{a, b};
        QCOMPARE(t.dashboardGridItems()[1].value, QStringLiteral("14.99€"));
    }

    // The fixed clock makes the appended _v value predictable. It is added with ? or & depending
    // on whether the URL already has a query, and a null or empty URL gives an empty string.
    void bustImageCache()
    {
        timing::setNowForTests([] { return QDateTime::fromMSecsSinceEpoch(1700000000123); });
        QCOMPARE(Tavrel::_bustImageCache(std::nullopt), QString());
        QCOMPARE(Tavrel::_bustImageCache(QString()), QString());
        QCOMPARE(Tavrel::_bustImageCache(QString("https://a/b.png")), QStringLiteral("https://a/b.png?_v=1700000000123"));
        QCOMPARE(Tavrel::_bustImageCache(QString("https://a/b.png?s=1")),
                 QStringLiteral("https://a/b.png?s=1&_v=1700000000123"));
        // Clearing the override keeps the fixed clock out of later tests.
        timing::setNowForTests({});
    }

    // Suppression lasts just under 8 seconds: still on at +7999 ms, off at +8000 ms.
    void pushDialogSuppression()
    {
        QDateTime now = QDateTime::fromMSecsSinceEpoch(1700000000000);
        // The lambda captures now by reference, so changing now moves the fake clock.
        timing::setNowForTests([&] { return now; });
        Tavrel t;
        QVERIFY(!t.shouldSuppressPushDialog());
        t.suppressNextPushDialog();
        QVERIFY(t.shouldSuppressPushDialog());
        now = now.addMSecs(7999);
        QVERIFY(t.shouldSuppressPushDialog());
        now = now.addMSecs(1);
        QVERIFY(!t.shouldSuppressPushDialog());
        timing::setNowForTests({});
    }

    // Available only when the device has biometrics, supports local auth and reports no error;
    // each other row gives false.
    void biometricStatus_data()
    {
        QTest::addColumn<bool>("biometrics");
        QTest::addColumn<bool>("supported");
        QTest::addColumn<QString>("error");
        QTest::addColumn<bool>("expected");
        QTest::newRow("both") << true << true << "" << true;
        QTest::newRow("no biometrics") << false << true << "" << false;
        QTest::newRow("unsupported") << true << false << "" << false;
        QTest::newRow("error") << true << true << "NotAvailable" << false;
    }
    void biometricStatus()
    {
        QFETCH(bool, biometrics);
        QFETCH(bool, supported);
        QFETCH(QString, error);
        QFETCH(bool, expected);
        testing::CoreFixture f;
        f.plugins.localAuth->biometrics = biometrics;
        f.plugins.localAuth->supported = supported;
        f.plugins.localAuth->errorCode = error;
        std::unique_ptr<Auth> a(Auth::load());
        // Starts from the opposite value, so the test shows getBiometricStatus really writes the
        // field.
        f.tavrel->biometricsAvailable = !expected;
        QVERIFY(testing::runTask(f.tavrel->getBiometricStatus(a.get())));
        QCOMPARE(f.tavrel->biometricsAvailable.value(), expected);
    }

    // authenticate passes a fixed reason text, allows non-biometric fallback and asks for sticky
    // auth. A refused answer makes it false.
    void authQueries()
    {
        testing::CoreFixture f;
        std::unique_ptr<Auth> a(Auth::load());
        f.plugins.localAuth->biometrics = false;
        // biomentricsOn follows the plugin's biometrics value, false here, while the fixture's
        // plugin answers true for support and authentication.
        QVERIFY(!*testing::runTask(a->biomentricsOn()));
        QVERIFY(*testing::runTask(a->deviceSupports()));
        QVERIFY(*testing::runTask(a->authenticate()));
        const QVariantMap args = f.plugins.localAuth->lastAuthenticateArguments;
        QCOMPARE(args.value("localizedReason").toString(), QStringLiteral("Authentifizierung für Tavrel"));
        QCOMPARE(args.value("biometricOnly").toBool(), false);
        QCOMPARE(args.value("stickyAuth").toBool(), true);
        f.plugins.localAuth->authenticateAnswer = false;
        QVERIFY(!*testing::runTask(a->authenticate()));
        f.plugins.localAuth->errorCode = "NotAvailable";
        QVERIFY(!*testing::runTask(a->authenticate()));
    }

    // Assigning an equal value emits no second signal, so two assignments of 5.0 give one
    // moneyChanged.
    void reactiveFieldsSignalChanges()
    {
        Tavrel t;
        QSignalSpy spy(&t, &Tavrel::moneyChanged);
        t.money = 5.0;
        t.money = 5.0;
        QCOMPARE(spy.count(), 1);
        QSignalSpy products(&t, &Tavrel::productsChanged);
        // Assigning a list signals too.
        t.products = QList<Produkt>{Produkt{}};
        QCOMPARE(products.count(), 1);
    }

    // Ids may be numbers or text. Status matches whatever its case, but type must be lower case. A
    // price text that is not a finite number becomes 0, and a numeric suspension is read as text.
    void produktFromJson_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("statusRaw");
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("type");
        QTest::addColumn<double>("price");
        QTest::addColumn<QString>("suspension"); // "<none>"
        QTest::newRow("full") << R"({"id":12,"status":"active","type":"kvm","name":"a","expire_at":"2026-01-01","price":"4.99","suspension":"unpaid"})"
                              << "12" << "active" << int(ProductStatus::active) << int(ProductType::kvm) << 4.99
                              << "unpaid";
        QTest::newRow("price text not a number") << R"({"id":"x","price":"abc"})" << "x" << "" << int(ProductStatus::unknown)
                                                 << int(ProductType::unknown) << 0.0 << "<none>";
        QTest::newRow("price number") << R"({"id":"x","price":7})" << "x" << "" << int(ProductStatus::unknown)
                                      << int(ProductType::unknown) << 7.0 << "<none>";
        QTest::newRow("status in capitals") << R"({"id":"1","status":"SUSPENDED"})" << "1" << "SUSPENDED"
                                            << int(ProductStatus::suspended) << int(ProductType::unknown) << 0.0
                                            << "<none>";
        QTest::newRow("type in capitals") << R"({"id":"1","type":"KVM"})" << "1" << "" << int(ProductStatus::unknown)
                                          << int(ProductType::unknown) << 0.0 << "<none>";
        QTest::newRow("price nan") << R"({"id":"1","price":"nan"})" << "1" << "" << int(ProductStatus::unknown)
                                   << int(ProductType::unknown) << 0.0 << "<none>";
        QTest::newRow("price NaN") << R"({"id":"1","price":"NaN"})" << "1" << "" << int(ProductStatus::unknown)
                                   << int(ProductType::unknown) << 0.0 << "<none>";
        QTest::newRow("price inf") << R"({"id":"1","price":"inf"})" << "1" << "" << int(ProductStatus::unknown)
                                   << int(ProductType::unknown) << 0.0 << "<none>";
        QTest::newRow("price -Infinity") << R"({"id":"1","price":"-Infinity"})" << "1" << ""
                                         << int(ProductStatus::unknown) << int(ProductType::unknown) << 0.0
                                         << "<none>";
        QTest::newRow("price past the double range") << R"({"id":"1","price":"1e999"})" << "1" << ""
                                                     << int(ProductStatus::unknown) << int(ProductType::unknown)
                                                     << 0.0 << "<none>";
        QTest::newRow("suspension as number") << R"({"id":"1","type":"domain","suspension":3})" << "1" << ""
                                              << int(ProductStatus::unknown) << int(ProductType::domain) << 0.0 << "3";
    }
    void produktFromJson()
    {
        QFETCH(QString, json);
        QFETCH(QString, id);
        QFETCH(QString, statusRaw);
        QFETCH(int, status);
        QFETCH(int, type);
        QFETCH(double, price);
        QFETCH(QString, suspension);
        // statusRaw keeps the status text exactly as sent, beside the parsed status.
        const Produkt p = Produkt::fromJson(Json::parse(json.toStdString()));
        QCOMPARE(p.id, id);
        QCOMPARE(p.statusRaw, statusRaw);
        QCOMPARE(int(p.status), status);
        QCOMPARE(int(p.type), type);
        QCOMPARE(p.price, price);
        QCOMPARE(p.suspension.value_or("<none>"), suspension);
    }
};

QTEST_MAIN(TestControllerState)
#include "test_controller_state.moc"
