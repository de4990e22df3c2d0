/*
 * Checks the text-formatting helpers and the width classes of `Responsive` with Qt Test. Each
 * `*_data` slot declares named columns and adds rows, and the slot of the same name without the
 * suffix fetches those columns and compares one result per row. `formatGermanDate` turns ISO-style
 * date texts into day.month.year and gives back any text it cannot read unchanged. `formatMoney`,
 * `jsonText` and `variantText` turn numbers and values into display text. The width tests build a
 * `testing::UiWindow` of a given width and ask `Responsive` which class applies, then resize
 * across the thresholds.
 */
#include "constants.h"
#include "responsive.h"
#include "ui/money.h"

#include "support/test_window.h"

#include <QLabel>
#include <QTest>

class TestFormat : public QObject {
    Q_OBJECT
private slots:
    void germanDate_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");
        QTest::newRow("empty") << "" << "";
        QTest::newRow("date") << "2025-03-07" << "07.03.2025";
        // Texts it can't read come back unchanged.
        QTest::newRow("year 0, offset back") << "0000-01-01T00:30:00+01:00" << "0000-01-01T00:30:00+01:00";
        // 23:30 at -01:00 on 31 December 9999 is 00:30 UTC in year 10000, so the text is kept as
        // written.
        QTest::newRow("year 9999, offset forward") << "9999-12-31T23:30:00-01:00" << "9999-12-31T23:30:00-01:00";
        QTest::newRow("year 9999 in range") << "9999-12-31T23:30:00Z" << "31.12.9999";
        // Arabic-Indic digits do not count as digits, either in the fraction or in the time.
        QTest::newRow("arabic-indic fraction") << QStringLiteral("2025-03-07T10:00:00.\u0663Z")
                                                << QStringLiteral("2025-03-07T10:00:00.\u0663Z");
        QTest::newRow("arabic-indic seconds") << QStringLiteral("2025-03-07T1000\u0663\u0663")
                                               << QStringLiteral("2025-03-07T1000\u0663\u0663");
        // With a zone given, the rows expect the calendar day of the UTC instant; 23:30Z is still
        // 7 March.
        QTest::newRow("utc late") << "2025-03-07T23:30:00Z" << "07.03.2025";
        // 01:30 at +02:00 is 23:30 UTC on 6 March, so the day moves back.
        QTest::newRow("offset back a day") << "2025-03-07T01:30:00+02:00" << "06.03.2025";
        // 23:30 at -02:00 is 01:30 UTC on 8 March.
        QTest::newRow("negative offset forward a day") << "2025-03-07T23:30:00-02:00" << "08.03.2025";
        // The basic form without dashes is read too, with or without a time and a zone.
        QTest::newRow("basic form") << "20250307" << "07.03.2025";
        QTest::newRow("basic with time and zone") << "20250307T013000+0200" << "06.03.2025";
        QTest::newRow("blank separator, no zone") << "2025-03-07 23:59:59" << "07.03.2025";
        QTest::newRow("fraction") << "2025-12-31T23:59:59.123456Z" << "31.12.2025";
        QTest::newRow("no seconds") << "2025-03-07T10:15" << "07.03.2025";
        // 00:30 at +01:00 on 1 January is 23:30 UTC on 31 December, so the year moves back as
        // well.
        QTest::newRow("offset over new year") << "2025-01-01T00:30:00+01:00" << "31.12.2024";
        QTest::newRow("leap day") << "2024-02-29" << "29.02.2024";
        // Without a zone no local time zone is applied, so a local time that does not exist still
        // keeps its date.
        QTest::newRow("DST gap in Berlin stays as written") << "2025-03-30T02:30:00" << "30.03.2025";
        QTest::newRow("word") << "morgen" << "morgen";
        // Dates that do not exist in the calendar are not rolled over; the text comes back
        // unchanged.
        QTest::newRow("no leap day") << "2025-02-29" << "2025-02-29";
        QTest::newRow("month 13") << "2025-13-01" << "2025-13-01";
        QTest::newRow("trailing text") << "2025-03-07abc" << "2025-03-07abc";
        // A text that is already in the German form is not parsed and passes through as it is.
        QTest::newRow("already german") << "07.03.2025" << "07.03.2025";
        QTest::newRow("bad hour") << "2025-03-07T25:00:00Z" << "2025-03-07T25:00:00Z";
    }
    void germanDate()
    {
        QFETCH(QString, input);
        QFETCH(QString, expected);
        QCOMPARE(formatGermanDate(input), expected);
    }
    // The optional overload treats an absent value like an empty text, and a null QString gives an
    // empty result that is not null.
    void germanDateOfNone()
    {
        QCOMPARE(formatGermanDate(std::optional<QString>()), QString(""));
        QVERIFY(!formatGermanDate(QString()).isNull());
        QCOMPARE(formatGermanDate(std::optional<QString>(QStringLiteral("2025-03-07"))), QStringLiteral("07.03.2025"));
    }

    // Two decimals, no thousands grouping, and the euro sign follows with no space. -0.001 rounds
    // to zero and prints without a minus sign.
    void money_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("expected");
        QTest::newRow("half") << 12.5 << "12.50€";
        QTest::newRow("whole") << 7.0 << "7.00€";
        QTest::newRow("no grouping") << 1234567.891 << "1234567.89€";
        QTest::newRow("zero") << 0.0 << "0.00€";
        QTest::newRow("negative zero") << -0.001 << "0.00€";
        QTest::newRow("negative") << -4.2 << "-4.20€";
    }
    void money()
    {
        QFETCH(double, value);
        QFETCH(QString, expected);
        QCOMPARE(ui::formatMoney(value), expected);
    }

    // Whole floats drop their ".0". 9007199254740993 is 2^53 + 1, which a double cannot hold
    // exactly, so the digits show that integers are not routed through double. Strings lose their
    // quotes, null gives an empty text, and arrays stay compact JSON.
    void jsonText_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("expected");
        QTest::newRow("float whole") << "12.0" << "12";
        QTest::newRow("float") << "12.5" << "12.5";
        QTest::newRow("int") << "42" << "42";
        QTest::newRow("big id") << "9007199254740993" << "9007199254740993";
        QTest::newRow("string") << "\"abc\"" << "abc";
        QTest::newRow("null") << "null" << "";
        QTest::newRow("bool") << "true" << "true";
        QTest::newRow("small") << "0.1" << "0.1";
        QTest::newRow("list") << "[1,\"a\"]" << "[1,\"a\"]";
    }
    void jsonText()
    {
        QFETCH(QString, json);
        QFETCH(QString, expected);
        QCOMPARE(ui::jsonText(nlohmann::ordered_json::parse(json.toStdString())), expected);
    }
    // Mirrors the JSON rules for QVariant: a whole double prints without decimals and an invalid
    // variant prints as an empty text.
    void variantText()
    {
        QCOMPARE(ui::variantText(QVariant(12.0)), QStringLiteral("12"));
        QCOMPARE(ui::variantText(QVariant(12.5)), QStringLiteral("12.5"));
        QCOMPARE(ui::variantText(QVariant(7)), QStringLiteral("7"));
        QCOMPARE(ui::variantText(QVariant(QStringLiteral("x"))), QStringLiteral("x"));
        QCOMPARE(ui::variantText(QVariant()), QString(""));
        QCOMPARE(ui::variantText(QVariant(false)), QStringLiteral("false"));
    }

    // Below 850 is mobile and from 1100 up is desktop; 850 to 1099 is neither.
    void widthClasses_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("mobile");
        QTest::addColumn<bool>("desktop");
        QTest::newRow("849") << 849 << true << false;
        QTest::newRow("850") << 850 << false << false;
        QTest::newRow("1099") << 1099 << false << false;
        QTest::newRow("1100") << 1100 << false << true;
    }
    void widthClasses()
    {
        QFETCH(int, width);
        QFETCH(bool, mobile);
        QFETCH(bool, desktop);
        testing::UiWindow w(width, 700);
        // The label sits inside the view, so the width class is found through its window.
        auto *inside = new QLabel(w.view);
        QCOMPARE(w.window->width(), width);
        QCOMPARE(Responsive::isMobile(inside), mobile);
        QCOMPARE(Responsive::isDesktop(inside), desktop);
        // Without a widget the navigator's window decides.
        QCOMPARE(Responsive::isMobile(nullptr), mobile);
        QCOMPARE(Responsive::isDesktop(nullptr), desktop);
    }

    // `Responsive` shows exactly one of its three children, chosen by the window width, and
    // switches while the window is resized.
    void responsiveSwitchesAcrossThresholds()
    {
        testing::UiWindow w(800, 600);
        auto *mobile = new QLabel(QStringLiteral("m"));
        auto *tablet = new QLabel(QStringLiteral("t"));
        auto *desktop = new QLabel(QStringLiteral("d"));
        auto *r = new Responsive(mobile, tablet, desktop);
        // Adds `r` to the view's layout if there is one, and otherwise only parents it to the
        // view.
        w.view->layout() ? w.view->layout()->addWidget(r) : void(r->setParent(w.view));
        r->show();
        // Lets the show and the first layout pass run before the first child is checked.
        QApplication::processEvents();
        QCOMPARE(r->currentChild(), mobile);
        const struct {
            int width;
            QWidget *child;
        } steps[] = {{850, tablet}, {1099, tablet}, {1100, desktop}, {849, mobile}, {1400, desktop}};
        for (const auto &s : steps) {
            w.resize(s.width, 600);
            QCOMPARE(r->currentChild(), s.child);
            QVERIFY(s.child->isVisible());
        }
    }
};

// QTEST_MAIN supplies the test executable's main, which runs every private slot in order.
QTEST_MAIN(TestFormat)
#include "test_format.moc"
