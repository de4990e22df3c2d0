// Text from outside as the user must read it: labels show markup as text
// unless they ask for rich text, bidi controls do not turn text around, one-
// line places show breaks as spaces, and one-line fields take pasted breaks
// and tabs as spaces.

#include "support/test_window.h"

#include "ui/input_field.h"
#include "ui/plain_text.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QTest>
#include <QToolTip>
#include <QVBoxLayout>

namespace {

// Builds an empty page with a vertical layout and installs it through ui::Navigator::replaceAll.
// The processEvents call lets the events posted by that swap run before the caller adds anything,
// which is what separates the early, late and added labels in labelsShowMarkupAsText.
QWidget *page(testing::UiWindow &w)
{
    auto *p = new QWidget;
    new QVBoxLayout(p);
    ui::Navigator::instance().replaceAll(p);
    QApplication::processEvents();
    return p;
}

// Finds the tool tip by scanning top-level widgets for a visible instance of Qt's internal
// QTipLabel class. It returns null until QToolTip::showText has put one up, so callers poll it
// with QTRY_VERIFY rather than reading it once.
QLabel *toolTipLabel()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->inherits("QTipLabel") && w->isVisible())
            return qobject_cast<QLabel *>(w);
    return nullptr;
}

// The routes by which text can reach an InputField. The data table stores them as int because its
// column is declared int, and the test casts back with Paste(via).
enum class Paste { keys, shiftInsert, contextMenu, drop, inputMethod };

} // namespace

class TestPlainText : public QObject {
    Q_OBJECT
private slots:
    // QtTest runs this after every test function and every data row. A tool tip still up from one
    // row could otherwise satisfy toolTipLabel in the next, and clipboard text left behind could
    // feed a later paste.
    void cleanup()
    {
        QToolTip::hideText();
        QApplication::clipboard()->clear();
    }

    // Each row would render differently as rich text: bold, a large coloured font, a link, an
    // image pointing at a local file, and a whole HTML document. The test expects the same
    // characters back every time.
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
        // early gets its markup in the constructor, before it joins a layout. late gets its text
        // only after the page has processed events. added is parented straight to p, not through
        // the layout, and shown by hand.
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
            // QLabel defaults to Qt::AutoText, which would render every row here as rich text. The
            // test demands Qt::PlainText and the unchanged string on each of the three labels.
            QCOMPARE(label->textFormat(), Qt::PlainText);
            QCOMPARE(label->text(), markup);
        }
        // The tool tip receives the same markup over early. The label that appears must also
        // report Qt::PlainText and the raw text.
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
        // The format is set before the text and before the label joins the page. The check after
        // processEvents proves that adding it to a shown page does not reset it to plain text.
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

    // Each break character becomes exactly one space and runs are not collapsed. CR LF counts as
    // one break ("INV-1\r\n2" gives "INV-1 2"), while LF CR counts as two ("a\n\rb" gives "a  b").
    // Tab, VT, FF, U+0085, U+2028 and U+2029 also become spaces. The last row shows that bidi
    // controls are removed as well, and that a trailing LF leaves a trailing space.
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

    void pastedBreaksBecomeSpaces_data()
    {
        QTest::addColumn<int>("via");
        QTest::addColumn<QString>("pasted");
        QTest::addColumn<bool>("keepsBreaks");
        QTest::addColumn<QString>("text");
        // Appended after "Name: ", this paste becomes "Name: Mein Server Eins ": CR LF gives one
        // space, the tab gives one, and the final LF leaves a trailing space.
        const QString pasted = QStringLiteral("Mein\r\nServer\tEins\n");
        QTest::newRow("Ctrl+V") << int(Paste::keys) << pasted << false << "Name: Mein Server Eins ";
        QTest::newRow("Shift+Insert") << int(Paste::shiftInsert) << pasted << false << "Name: Mein Server Eins ";
        QTest::newRow("context menu") << int(Paste::contextMenu) << pasted << false << "Name: Mein Server Eins ";
        QTest::newRow("drop") << int(Paste::drop) << pasted << false << "Name: Mein Server Eins ";
        QTest::newRow("input method") << int(Paste::inputMethod) << pasted << false << "Name: Mein Server Eins ";
        QTest::newRow("one line as it is") << int(Paste::keys) << "Mein Server" << false << "Name: Mein Server";
        // The console's command row runs each pasted line on its own.
        QTest::newRow("a field that keeps them") << int(Paste::keys) << pasted << true
                                                 << QStringLiteral("Name: ") + pasted;
        QTest::newRow("its context menu") << int(Paste::contextMenu) << pasted << true
                                          << QStringLiteral("Name: ") + pasted;
    }
    void pastedBreaksBecomeSpaces()
    {
        QFETCH(int, via);
        QFETCH(QString, pasted);
        QFETCH(bool, keepsBreaks);
        QFETCH(QString, text);
        testing::UiWindow w;
        QWidget *p = page(w);
        auto *field = new ui::InputField;
        field->setKeepsLineBreaks(keepsBreaks);
        p->layout()->addWidget(field);
        QApplication::processEvents();
        field->setText(QStringLiteral("Name: "));
        field->setFocus();
        // end(false) moves the cursor after "Name: " without selecting anything, so every route
        // appends the paste instead of replacing the text.
        field->end(false);
        // The keys, Shift+Insert and context-menu routes read the clipboard. The drop and
        // input-method routes carry their own copy of the same text.
        QApplication::clipboard()->setText(pasted);
        switch (Paste(via)) {
        case Paste::keys:
            QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
            break;
        case Paste::shiftInsert:
            QTest::keyClick(field, Qt::Key_Insert, Qt::ShiftModifier);
            break;
        case Paste::contextMenu: {
            // A mouse context-menu event is sent to the field, and the test waits until a QMenu is
            // the active popup.
            QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), field->mapToGlobal(QPoint(5, 5)));
            QApplication::sendEvent(field, &event);
            QTRY_VERIFY(qobject_cast<QMenu *>(QApplication::activePopupWidget()));
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            QAction *action = nullptr;
            // The entry is matched against QLineEdit's translated "&Paste". An action's text may
            // carry a shortcut after a tab, so only the part before the first tab is compared.
            const QString paste = QCoreApplication::translate("QLineEdit", "&Paste");
            for (QAction *a : menu->actions())
                if (a->text().section(QLatin1Char('\t'), 0, 0) == paste)
                    action = a;
            QVERIFY(action);
            action->trigger();
            // Closing the menu keeps it from still being the active popup when the next row
            // starts.
            menu->close();
            break;
        }
        case Paste::drop: {
            QMimeData mime;
            mime.setText(pasted);
            // The drop point sits 4 pixels from the right edge at half height, which is past the
            // end of "Name: ". The enter event goes first, as it would in a real drag.
            const QPoint at(field->width() - 4, field->height() / 2);
            QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(field, &enter);
            QDropEvent drop(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(field, &drop);
            break;
        }
        case Paste::inputMethod: {
            // The paste arrives as an input-method commit string with no preedit text.
            QInputMethodEvent event;
            event.setCommitString(pasted);
            QApplication::sendEvent(field, &event);
            break;
        }
        }
        // A single undo must restore "Name: ", so every route has to insert the whole paste,
        // breaks already replaced, as one edit.
        QCOMPARE(field->text(), text);
        // One step back undoes it whole.
        field->undo();
        QCOMPARE(field->text(), QStringLiteral("Name: "));
    }
};

QTEST_MAIN(TestPlainText)
#include "test_plain_text.moc"
