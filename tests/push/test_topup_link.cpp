// A "topup" link after a payment, when the session check cannot say who is
// signed in: nothing opens, but the user hears that the payment is on its way.

#include "support/wait_bound.h"
#include "push_fixture.h"

#include "main.h"

using testing::FakeReply;

namespace {

const QString kProcessing = QStringLiteral(
    "alert:Wird noch verarbeitet|Deine Zahlung wird noch verarbeitet. Dein Guthaben aktualisiert sich in Kürze "
    "automatisch.");

ui::Dialog alertTitled(const QString &title)
{
    for (const ui::Dialog &d : ui::openDialogs()) {
        auto *label = d->widget() ? d->widget()->findChild<QLabel *>(QStringLiteral("alertTitle")) : nullptr;
        if (label && label->text() == title)
            return d;
    }
    return {};
}

} // namespace

class TestTopUpLink : public QObject {
    Q_OBJECT
private slots:
    // The start screen's first navigation is behind us in these cases.
    void initTestCase() { splashNavigationDone().complete(); }

    void failedSessionCheckStillTellsOfThePayment_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::newRow("network error") << "network";
        QTest::newRow("maintenance (503)") << "maintenance";
        QTest::newRow("proxy error page") << "page";
    }
    void failedSessionCheckStillTellsOfThePayment()
    {
        QFETCH(QString, failure);
        push::Fixture f;
        if (failure == "network") {
            f.core.tavrel = std::make_unique<Tavrel>(nullptr, testing::deadBaseUrl());
            ::tavrel = f.core.tavrel.get();
        } else if (failure == "maintenance") {
            f.core.backend.on("GET", "auth/check", FakeReply::error("Wir warten gerade den Shop.", 503));
        } else {
            f.core.backend.on("GET", "auth/check", FakeReply::html());
        }
        f.tavrel().accessToken = QStringLiteral("test-token");
        f.tavrel().twofactorEnabled = QStringLiteral("no");
        f.tavrel().money = 10.0;
        // The link that starts the application: nothing to race with the listener.
        f.links().initialLink = QStringLiteral("tavrel://topup");
        MyApp::run();
        ui::Navigator::instance().pushScreen(push::named("topUpScreen"));
        if (failure == "maintenance") {
            QTRY_VERIFY_WITH_TIMEOUT(alertTitled("Wartungsmodus"), testing::kWaitMs);
            QTest::mouseClick(alertTitled("Wartungsmodus")->widget()->findChild<QPushButton *>("alertConfirm"),
                              Qt::LeftButton);
        }
        QTRY_COMPARE_WITH_TIMEOUT(push::shown(), QStringList{kProcessing}, testing::kWaitMs);
        // Whether anyone is signed in is unknown: the stack stays, no reloads.
        QCOMPARE(push::Fixture::current(), QStringLiteral("topUpScreen"));
        QCOMPARE(ui::Navigator::instance().depth(), 2);
        QCOMPARE(f.core.backend.count("GET", "profile"), 0);
        QCOMPARE(f.tavrel().accessToken.value(), QStringLiteral("test-token"));
    }

    void rejectedSessionStaysSilent()
    {
        push::Fixture f;
        f.tavrel().accessToken = QStringLiteral("expired-token");
        f.tavrel().twofactorEnabled = QStringLiteral("no");
        f.core.backend.on("GET", "auth/check", FakeReply::error("Unauthenticated.", 401));
        f.links().initialLink = QStringLiteral("tavrel://topup");
        MyApp::run();
        QVERIFY(f.core.backend.waitForRequests(1, testing::kWaitMs));
        QTest::qWait(150); // shows only that nothing follows the answer
        QCOMPARE(f.core.backend.count("GET", "auth/check"), 1);
        QCOMPARE(push::Fixture::current(), QStringLiteral("startScreen"));
        QCOMPARE(f.core.backend.count("GET", "profile"), 0);
        QVERIFY(push::shown().isEmpty());
    }
};

QTEST_MAIN(TestTopUpLink)
#include "test_topup_link.moc"
