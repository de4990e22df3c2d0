// Text from outside as the user must read it: labels show markup as text
// unless they ask for rich text, bidi controls do not turn text around, one-
// line places show breaks as spaces.

#include "support/test_window.h"

#include "ui/plain_text.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QTest>
#include <QToolTip>
#include <QVBoxLayout>

namespace {

QWidget *page(testing::UiWindow &w)
{
    auto *p = new QWidget;
    new QVBoxLayout(p);
    ui::Navigator::instance().replaceAll(p);
    QApplication::processEvents();
    return p;
}

QLabel *toolTipLabel()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->inherits("QTipLabel") && w->isVisible())
            return qobject_cast<QLabel *>(w);
    return nullptr;
}

} // namespace

class TestPlainText : public QObject {
    Q_OBJECT
private slots:
    void cleanup()
    {
        QToolTip::hideText();
        QApplication::clipboard()->clear();
    }

    void labelsShowMarkupAsText_data()
    {
        QTest::addColumn<QString>("markup");
        QTest::newRow("bold") << "<b>Mia</b>";
        QTest::newRow("big red font") << "<font size=7 color=red>Achtung</font>";
        QTest::newRow("link") << "<a href=\"https://example.org/\">hier</a>";
        QTest::newRow("picture from the disk") << "<img src=\"file:///etc/hostname\">";
        QTest::newRow("document") << "<html><body><h1>Titel</h1></body></html>";
    }
    // Made before the window shows it or after, given text at once or later:
    // a label shows the characters. So does a tool tip.
    void labelsShowMarkupAsText()
    {
        QFETCH(QString, markup);
        testing::UiWindow w;
        QWidget *p = page(w);
        auto *early = new QLabel(markup);
        p->layout()->addWidget(early);
        auto *late = new QLabel;
        p->layout()->addWidget(late);
        QApplication::processEvents();
        late->setText(markup);
        auto *added = new QLabel(markup, p);
        added->show();
        QApplication::processEvents();
        for (QLabel *label : {early, late, added}) {
            QCOMPARE(label->textFormat(), Qt::PlainText);
            QCOMPARE(label->text(), markup);
        }
        QToolTip::showText(early->mapToGlobal(QPoint(2, 2)), markup, early);
        QTRY_VERIFY(toolTipLabel());
        QCOMPARE(toolTipLabel()->textFormat(), Qt::PlainText);
        QCOMPARE(toolTipLabel()->text(), markup);
    }

    // The app's own fixed markup says so and keeps it.
    void labelsThatAskForRichTextKeepIt()
    {
        testing::UiWindow w;
        QWidget *p = page(w);
        auto *label = new QLabel;
        label->setTextFormat(Qt::RichText);
        label->setText(QStringLiteral("<b>Hinweis</b>"));
        p->layout()->addWidget(label);
        QApplication::processEvents();
        QCOMPARE(label->textFormat(), Qt::RichText);
    }

    void shownText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        QTest::newRow("plain") << "bank.de" << "bank.de";
        QTest::newRow("right-to-left override, a host") << QStringLiteral("\u202Eed.knab") << "ed.knab";
        QTest::newRow("right-to-left override, an address") << QStringLiteral("\u202E1.0.0.721") << "1.0.0.721";
        QTest::newRow("override in the middle") << QStringLiteral("Rechnung \u202Efdp.exe") << "Rechnung fdp.exe";
        QTest::newRow("left-to-right embedding, pop") << QStringLiteral("a\u202Ab\u202Cc") << "abc";
        QTest::newRow("right-to-left embedding") << QStringLiteral("\u202Bx") << "x";
        QTest::newRow("left-to-right override") << QStringLiteral("\u202Dx") << "x";
        QTest::newRow("isolates") << QStringLiteral("\u2066a\u2069\u2067b\u2069\u2068c\u2069") << "abc";
        QTest::newRow("only controls") << QStringLiteral("\u202E\u2067") << "";
        QTest::newRow("arabic stays") << QStringLiteral("مرحبا 12") << QStringLiteral("مرحبا 12");
        QTest::newRow("marks stay") << QStringLiteral("a\u200Fb\u200Ec") << QStringLiteral("a\u200Fb\u200Ec");
        QTest::newRow("breaks stay") << "a\nb" << "a\nb";
    }
    void shownText()
    {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        QCOMPARE(ui::shownText(text), shown);
    }

    void oneLineText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("line");
        QTest::newRow("plain") << "INV-1" << "INV-1";
        QTest::newRow("CR LF") << "INV-1\r\n2" << "INV-1 2";
        QTest::newRow("LF") << "a\nb" << "a b";
        QTest::newRow("CR") << "a\rb" << "a b";
        QTest::newRow("two LF") << "a\n\nb" << "a  b";
        QTest::newRow("LF CR") << "a\n\rb" << "a  b";
        QTest::newRow("tab") << "a\tb" << "a b";
        QTest::newRow("vertical tab, form feed") << "a\vb\fc" << "a b c";
        QTest::newRow("next line") << QStringLiteral("a\u0085b") << "a b";
        QTest::newRow("line and paragraph separator") << QStringLiteral("a\u2028b\u2029c") << "a b c";
        QTest::newRow("override too") << QStringLiteral("\u202Eed.knab\n") << "ed.knab ";
    }
    void oneLineText()
    {
        QFETCH(QString, text);
        QFETCH(QString, line);
        QCOMPARE(ui::oneLineText(text), line);
    }
};

QTEST_MAIN(TestPlainText)
#include "test_plain_text.moc"
