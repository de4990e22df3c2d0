// The demo account behind the client: sign in with the demo credentials,
// then the dashboard and the product list fill from it.
#include "support/wait_bound.h"
#include "shell_fixture.h"

#include "demo_account.h"
#include "demo_routes.h"

#include "screens/dashboard/components/file_info_card.h"
#include "screens/dashboard/components/dashboard.h"
#include "screens/dashboard/components/services.h"
#include "screens/dashboard/dashboard_screen.h"
#include "screens/main/login_screen.h"
#include "screens/main/main_screen.h"
#include "ui/controls.h"
#include "ui/elided_label.h"
#include "widget/tap_area.h"

#include <QLineEdit>
#include <QPushButton>

using shell::Fixture;

namespace {

void type(QWidget *screen, const char *field, const QString &text)
{
    QWidget *f = screen->findChild<QWidget *>(QLatin1String(field));
    QVERIFY(f);
    auto *edit = f->findChild<QLineEdit *>();
    QVERIFY(edit);
    edit->setFocus();
    QTest::keyClicks(edit, text);
}

} // namespace

// Signs in through the login screen against the demo routes, then checks what reaches the
// dashboard, the controller and the product loads. The fixture is 1300 wide, so the overview's
// four cards are laid out before their values are read.
class TestDemoBackend : public QObject {
    Q_OBJECT
private slots:
    void signInShowsTheDemoAccount()
    {
        Fixture f(1300, 900);
        demo::install(f.backend());
        auto *login = new LoginScreen;
        // replaceAll makes the login screen the navigator's only screen, so shell::current() can
        // only turn into a MainScreen through the login itself.
        ui::Navigator::instance().replaceAll(login);
        Fixture::settle();
        // Both fields are typed with real key clicks after focusing the edit, so the screen sees
        // input as a user would produce it, not a setText.
        type(login, "identifierField", QString::fromStdString(demo::kLogin));
        type(login, "passwordField", QString::fromStdString(demo::kPassword));
        QTest::mouseClick(login->findChild<QPushButton *>(QStringLiteral("loginButton")), Qt::LeftButton);
        // The login replaces itself with the main screen on success; until then the current screen
        // is no MainScreen and qobject_cast stays null.
        QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<MainScreen *>(shell::current()), testing::kWaitMs);
        auto *main = static_cast<MainScreen *>(shell::current());
        // One row per demo product shows that the products reply was both requested and turned
        // into model rows.
        QTRY_COMPARE_WITH_TIMEOUT(main->dashboard()->services()->model()->rowCount(), int(demo::products().size()),
                                  testing::kWaitMs);
        // The reply handled in the client, not only the request at the server.
        QTRY_COMPARE_WITH_TIMEOUT(f.tavrel()->affiliateLinkClicks.value(), 17, testing::kWaitMs);
        QCOMPARE(f.backend().count("GET", "affiliate"), 1);
        QCOMPARE(f.tavrel()->firstname.value(), QStringLiteral("Mia"));
        auto values = [main] {
            QStringList texts;
            // Reads the card values in the order the current grid holds its cards, which is the
            // order the expected list is written in.
            for (FileInfoCard *card : main->dashboard()->overview()->currentGrid()->cards())
                texts << card->valueLabel()->text();
            return texts;
        };
        QTRY_COMPARE_WITH_TIMEOUT(values(), QStringList({"42.50€", "57.45€", "3", "482913"}), testing::kWaitMs);
        f.shoot(QStringLiteral("demo_dashboard"));

        // Every product of the list loads.
        for (const demo::Product &p : demo::products()) {
            // The type goes through product_type::parse and back through name, so getProductData
            // gets the form name gives, not the demo's raw string.
            const QString type = product_type::name(product_type::parse(QString::fromStdString(p.type)));
            // runTask's optional is empty when the task gives no result; value_or(false) counts
            // that as a failed load, and the product id becomes the failure message.
            QVERIFY2(testing::runTask(f.tavrel()->getProductData(QString::fromStdString(p.id), type)).value_or(false),
                     p.id.c_str());
            // After each load the controller's productId must name the product just loaded, not
            // one loaded earlier in the loop.
            QCOMPARE(f.tavrel()->productId.value(), QString::fromStdString(p.id));
        }
        // A wrong password is refused.
        QVERIFY(!testing::runTask(f.tavrel()->login(QStringLiteral("demo"), QStringLiteral("falsch"), QString()))
                     .value_or(true));
        // Besides the false result, the refused login must leave the server's message in
        // authError; an unset authError compares as an empty string and fails.
        QCOMPARE(f.tavrel()->authError.value_or(QString()), QStringLiteral("Benutzername oder Passwort ist falsch."));
    }
};

QTEST_MAIN(TestDemoBackend)
#include "test_demo_backend.moc"
