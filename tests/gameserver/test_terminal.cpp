// The terminal emulator's cells and scroll-back, and the view over it.

#include "support/wait_bound.h"
#include "support/test_window.h"

#include "widget/terminal_emulator.h"
#include "widget/terminal_view.h"

#include <QApplication>
#include <QClipboard>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <cmath>

namespace {

QString screenText(const TerminalEmulator &t, int row)
{
    return t.text(t.scrollbackCount() + row);
}

// Every line as the output wrote it: rows the output wrapped joined.
QStringList wholeLines(const TerminalEmulator &t)
{
    // Starts with one empty entry and appends each row to the last entry. A row that continues is
    // padded to its row width, so blanks at the wrap survive, and it stays open. A row that does
    // not continue closes the entry and opens the next one. The list therefore ends with whatever
    // follows the last finished line, often an empty string.
    QStringList lines{QString()};
    for (int i = 0; i < t.lineCount(); ++i) {
        if (t.continues(i)) {
            QString part = t.text(i, 0, -1, false);
            // std::max keeps the padding count from going negative when a stored row holds more
            // columns than its row width.
            part += QString(std::max(0, t.rowWidth(i) - t.line(i).columns()), QLatin1Char(' '));
            lines.last() += part;
        } else {
            // A row that does not continue ends a whole line, so a fresh entry starts after it.
            lines.last() += t.text(i);
            lines << QString();
        }
    }
    return lines;
}

QByteArray longLine(char tag, int length)
{
    // Builds the text from the tag and the digits 0 to 9 repeating, then cuts it to the exact
    // length. For example, longLine('a', 5) builds "a0a1a2" and keeps "a0a1a".
    QByteArray line;
    for (int i = 0; line.size() < length; ++i)
        line += tag + QByteArray::number(i % 10);
    return line.left(length);
}

// A parent that sees the keys the view lets through.
class KeyCatcher : public QWidget {
public:
    // Key codes that reached this parent, in arrival order; the test checks them for the key the
    // view passed on.
    QList<int> keys;

protected:
    void keyPressEvent(QKeyEvent *event) override { keys << event->key(); }
};

} // namespace

// Each private slot is one test; a slot named with _data supplies the rows that the slot of the
// same name without the suffix runs once each.
class TestTerminal : public QObject {
    Q_OBJECT
private slots:
    // Each row writes its escape sequence, then an X, and expects the attributes of the X's cell.
    void attributes_data()
    {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<int>("flags"); // expected TerminalAttr flags (colour flags masked out)
        QTest::addColumn<QRgb>("fg");   // 0: the default foreground
        QTest::addColumn<QRgb>("bg");   // 0: the default background
        QTest::newRow("plain") << QByteArray("X") << 0 << QRgb(0) << QRgb(0);
        // 208 is in the xterm 6×6×6 colour cube. 208 - 16 = 192 gives red level 192/36 = 5 (255),
        // green level (192 % 36)/6 = 2 (135) and blue level 0.
        QTest::newRow("256 colours") << QByteArray("\x1b[38;5;208mX") << 0 << qRgb(255, 135, 0) << QRgb(0);
        QTest::newRow("true colour") << QByteArray("\x1b[38;2;1;2;3mX") << 0 << qRgb(1, 2, 3) << QRgb(0);
        QTest::newRow("true colour background") << QByteArray("\x1b[48;2;10;20;30mX") << 0 << QRgb(0) << qRgb(10, 20, 30);
        QTest::newRow("bold") << QByteArray("\x1b[1mX") << int(TerminalAttr::Bold) << QRgb(0) << QRgb(0);
        QTest::newRow("underline") << QByteArray("\x1b[4mX") << int(TerminalAttr::Underline) << QRgb(0) << QRgb(0);
        QTest::newRow("reverse") << QByteArray("\x1b[7mX") << int(TerminalAttr::Reverse) << QRgb(0) << QRgb(0);
        // The X follows SGR 0, so bold, underline and the true colour set for the A must all be
        // gone.
        QTest::newRow("reset") << QByteArray("\x1b[1;4;38;2;1;2;3mA\x1b[0mX") << 0 << QRgb(0) << QRgb(0);
    }
    void attributes()
    {
        QFETCH(QByteArray, input);
        QFETCH(int, flags);
        QFETCH(QRgb, fg);
        QFETCH(QRgb, bg);
        TerminalEmulator t(5, 20);
        t.write(input);
        // The cursor stands just after the X, so the X's cell is one column to the left. With
        // input "X" the cursor is at x = 1, so the cell is column 0.
        const int column = t.cursor().x() - 1;
        const TerminalCell cell = t.cell(t.scrollbackCount(), column);
        QCOMPARE(cell.text, QStringLiteral("X"));
        // The default-colour flags are masked out, so only the style flags (bold, underline,
        // reverse) are compared with the expected value.
        const int styleFlags = cell.attr.flags & ~(TerminalAttr::DefaultFg | TerminalAttr::DefaultBg);
        QCOMPARE(styleFlags, flags);
        // A zero in the table means the default colour flag must be set. qRgb always sets alpha to
        // 0xff, so even black never equals 0 and cannot be mistaken for "default".
        QCOMPARE(cell.attr.has(TerminalAttr::DefaultFg), fg == 0);
        QCOMPARE(cell.attr.has(TerminalAttr::DefaultBg), bg == 0);
        if (fg)
            QCOMPARE(cell.attr.fg, fg);
        if (bg)
            QCOMPARE(cell.attr.bg, bg);
    }

    // Only checks which channel dominates each of red, green and blue, not exact palette values;
    // bright red (91) must differ from red (31).
    void sixteenColours()
    {
        TerminalEmulator t(5, 40);
        t.write("\x1b[31mR\x1b[32mG\x1b[34mB\x1b[91mr\x1b[0m");
        const int line = t.scrollbackCount();
        const TerminalAttr red = t.cell(line, 0).attr;
        const TerminalAttr green = t.cell(line, 1).attr;
        const TerminalAttr blue = t.cell(line, 2).attr;
        const TerminalAttr bright = t.cell(line, 3).attr;
        for (const TerminalAttr &a : {red, green, blue, bright})
            QVERIFY(!a.has(TerminalAttr::DefaultFg));
        QVERIFY(qRed(red.fg) > qGreen(red.fg) && qRed(red.fg) > qBlue(red.fg));
        QVERIFY(qGreen(green.fg) > qRed(green.fg) && qGreen(green.fg) > qBlue(green.fg));
        QVERIFY(qBlue(blue.fg) > qRed(blue.fg) && qBlue(blue.fg) > qGreen(blue.fg));
        QVERIFY(bright.fg != red.fg);
    }

    // Every colour but black reads on the dark background (contrast ratio
    // of at least 4.5 : 1), plain and bold.
    void paletteReadsOnTheBackground_data()
    {
        // 7 plain colours (3x), 7 bright ones (9x) and 7 bold ones (1;3x), plus bright black, give
        // 22 rows; plain black (30) is left out.
        QTest::addColumn<QByteArray>("sgr");
        for (int i = 1; i < 8; ++i) {
            QTest::addRow("colour %d", i) << "3" + QByteArray::number(i);
            QTest::addRow("bright colour %d", i) << "9" + QByteArray::number(i);
            QTest::addRow("bold colour %d", i) << "1;3" + QByteArray::number(i);
        }
        QTest::newRow("bright black") << QByteArray("90");
    }
    void paletteReadsOnTheBackground()
    {
        QFETCH(QByteArray, sgr);
        TerminalEmulator t(3, 10);
        t.write("\x1b[" + sgr + "mX");
        const TerminalAttr attr = t.cell(t.scrollbackCount(), 0).attr;
        QVERIFY(!attr.has(TerminalAttr::DefaultFg));
        // Relative luminance in the WCAG sense: each sRGB channel is linearised, then weighted
        // 0.2126, 0.7152 and 0.0722.
        auto luminance = [](QRgb c) {
            auto linear = [](int v) {
                const double x = v / 255.0;
                return x <= 0.03928 ? x / 12.92 : std::pow((x + 0.055) / 1.055, 2.4);
            };
            return 0.2126 * linear(qRed(c)) + 0.7152 * linear(qGreen(c)) + 0.0722 * linear(qBlue(c));
        };
        const double fg = luminance(attr.fg);
        // The foreground is measured against the emulator's default background, not against any
        // cell background.
        const double bg = luminance(t.defaultBackground().rgb());
        // The contrast ratio takes the lighter luminance over the darker one, each plus 0.05.
        // White on black gives 1.05 / 0.05 = 21, the highest possible.
        const double ratio = (std::max(fg, bg) + 0.05) / (std::min(fg, bg) + 0.05);
        QVERIFY2(ratio >= 4.5, qPrintable(QString::number(ratio)));
    }

    void controls_data()
    {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QString>("firstRow");
        // \r returns to column 0 without erasing, so "HEL" overwrites only the first three cells.
        QTest::newRow("carriage return overwrites") << QByteArray("hello world\rHEL") << "HELlo world";
        QTest::newRow("progress line") << QByteArray("10%\r50%\r100%") << "100%";
        QTest::newRow("erase to end of line") << QByteArray("abcdef\r\x1b[K") << "";
        // "abcdef" leaves the cursor at column 6. CSI 3 D moves it back to column 3, and CSI K
        // clears from there to the end, which leaves "abc".
        QTest::newRow("erase after cursor") << QByteArray("abcdef\x1b[3D\x1b[K") << "abc";
        // After "abc" the cursor is at column 3. Two backspaces move it to column 1, where X
        // replaces the b.
        QTest::newRow("backspace") << QByteArray("abc\b\bX") << "aXc";
        QTest::newRow("clear screen") << QByteArray("old\x1b[2J\x1b[Hnew") << "new";
        QTest::newRow("umlauts") << QByteArray("Grüße") << "Grüße";
        // libvterm reads only well-formed UTF-8: broken sequences show as
        // U+FFFD, C1 controls are left out.
        QTest::newRow("control inside a character")
            << QByteArray("a\xE3\x82\x01\x9A" "b") << QStringLiteral("a\uFFFD\uFFFDb");
        // Expected: three U+FFFD, one for the cut sequence, one for 0xFF and one for the orphaned
        // 0x9A.
        QTest::newRow("stray byte inside a character")
            << QByteArray("x\xE3\x82\xFF\x9Ay") << QStringLiteral("x\uFFFD\uFFFD\uFFFDy");
        // The escape ends the unfinished sequence with a single U+FFFD, and the SGR it starts is
        // still obeyed rather than shown.
        QTest::newRow("escape inside a character") << QByteArray("x\xE3\x82\x1b[0my") << QStringLiteral("x\uFFFDy");
        QTest::newRow("overlong form") << QByteArray("x\xC0\xAFy") << QStringLiteral("x\uFFFD\uFFFDy");
        QTest::newRow("surrogate") << QByteArray("x\xED\xA0\x80y") << QStringLiteral("x\uFFFDy");
        // C2 90 encodes U+0090, a C1 device control; it is dropped, and the "1q" after it shows as
        // ordinary text.
        QTest::newRow("C1 device control") << QByteArray("a\xC2\x90" "1qb") << "a1qb";
    }
    void controls()
    {
        QFETCH(QByteArray, input);
        QFETCH(QString, firstRow);
        TerminalEmulator t(5, 20);
        t.write(input);
        QCOMPARE(screenText(t, 0), firstRow);
    }

    // Wide characters take two cells: the second cell of 漢 (column 2) has empty text, and 😀 fills
    // columns 4 and 5, so c lands in column 6. text() joins the cells without those empty halves.
    void utf8SplitAcrossWritesAndWideCharacters()
    {
        TerminalEmulator t(5, 20);
        const QByteArray text = QStringLiteral("a漢b😀c").toUtf8();
        // Byte by byte: a character may arrive in pieces.
        for (char byte : text)
            t.write(QByteArray(1, byte));
        const int line = t.scrollbackCount();
        QCOMPARE(t.cell(line, 0).text, QStringLiteral("a"));
        QCOMPARE(t.cell(line, 1).text, QStringLiteral("漢"));
        QCOMPARE(t.cell(line, 1).width, 2);
        QCOMPARE(t.cell(line, 2).text, QString());
        QCOMPARE(t.cell(line, 3).text, QStringLiteral("b"));
        QCOMPARE(t.cell(line, 4).text, QStringLiteral("😀"));
        QCOMPARE(t.cell(line, 6).text, QStringLiteral("c"));
        QCOMPARE(t.text(line), QStringLiteral("a漢b😀c"));
    }

    // libvterm writes outside its screen on these marks: they never reach it,
    // whole or split across writes, and everything else around them shows.
    void marksLibvtermCountsAsWide_data()
    {
        QTest::addColumn<int>("columns");
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("firstRow");
        QTest::newRow("tone mark after a wide character, narrow window") << 3 << QStringLiteral("漢\u302B") << "漢";
        QTest::newRow("tone mark after a letter, two columns") << 2 << QStringLiteral("A\u302A") << "A";
        QTest::newRow("voicing marks in a row") << 10 << QStringLiteral("A") + QString(12, QChar(0x3099)) << "A";
        QTest::newRow("semi-voicing mark between letters") << 10 << QStringLiteral("x\u309Ay") << "xy";
        // A combining acute, the standalone voicing mark U+309B and an ideographic comma must all
        // show unchanged.
        QTest::newRow("other marks and kana stay")
            << 10 << QStringLiteral("e\u0301か\u309B\u3001") << QStringLiteral("e\u0301か\u309B\u3001");
    }
    void marksLibvtermCountsAsWide()
    {
        QFETCH(int, columns);
        QFETCH(QString, input);
        QFETCH(QString, firstRow);
        const QByteArray bytes = input.toUtf8();
        // The same input fed in one write and byte by byte must give the same first row, so a mark
        // split across writes is dropped too.
        TerminalEmulator whole(4, columns);
        whole.write(bytes);
        TerminalEmulator pieces(4, columns);
        for (char byte : bytes)
            pieces.write(QByteArray(1, byte));
        QCOMPARE(screenText(whole, 0), firstRow);
        QCOMPARE(screenText(pieces, 0), firstRow);
    }

    // libvterm repeats forever when there is nothing of width to repeat.
    void repeatOnlyAfterACharacter_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("secondRow");
        // Every input starts a new row first, so the result is read from screen row 1.
        QTest::newRow("at the start") << QStringLiteral("\r\n\x1b[3bx") << "x";
        QTest::newRow("after a mark without its base") << QStringLiteral("\r\n\u0301\x1b[3bx") << "x";
        QTest::newRow("after a zero-width space on a new line") << QStringLiteral("a\r\n\u200b\x1b[3bx") << "x";
        // CSI 3 b repeats the preceding a three times: a + aaa + x gives "aaaax".
        QTest::newRow("after a letter") << QStringLiteral("\r\na\x1b[3bx") << "aaaax";
        // The SGR between the a and the repeat does not count as a character, so CSI 2 b still
        // repeats the a, giving "aaa".
        QTest::newRow("colour between") << QStringLiteral("\r\na\x1b[31m\x1b[2b\x1b[0m") << "aaa";
        // A title (OSC) before the line break leaves nothing to repeat on the new row.
        QTest::newRow("after a title") << QStringLiteral("\x1b]0;title\x07\r\n\x1b[3bx") << "x";
        QTest::newRow("after a title ended by ST") << QStringLiteral("\x1b]2;title\x1b\\\r\n\x1b[3bx") << "x";
    }
    void repeatOnlyAfterACharacter()
    {
        QFETCH(QString, input);
        QFETCH(QString, secondRow);
        TerminalEmulator t(4, 20);
        t.write(input.toUtf8());
        QCOMPARE(screenText(t, 1), secondRow);
    }

    // Sets a scroll region on rows 4 to 5 and writes "keep" on row 3, then shrinks the window to 2
    // rows, which leaves the region wholly below the window.
    void scrollRegionBelowTheWindowAfterShrinking()
    {
        TerminalEmulator t(5, 30);
        t.write("\x1b[4;5r\x1b[3;1Hkeep");
        t.resize(2, 30);
        // Three line breaks must push output up normally: "end" lands on the last row, and "keep"
        // must survive somewhere on the screen or in the scroll-back.
        t.write("\r\n\r\n\r\nend");
        QCOMPARE(screenText(t, 1), QStringLiteral("end"));
        QStringList lines;
        for (int i = 0; i < t.lineCount(); ++i)
            lines << t.text(i);
        QVERIFY2(lines.contains(QStringLiteral("keep")), qPrintable(lines.join(QLatin1Char('|'))));
    }

    // Writes on row 11 and returns home, then shrinks to 7 rows. The erase and "top" must act on
    // screen row 0, leaving the cursor at column 3 of row 0.
    void cursorBackOnTheScreenAfterShrinking()
    {
        TerminalEmulator t(38, 45);
        t.write("\x1b[11Hbelow\x1b[H");
        t.resize(7, 97);
        t.write("\x1b[Ktop");
        QCOMPARE(t.cursor(), QPoint(3, 0));
        QCOMPARE(screenText(t, 0), QStringLiteral("top"));
    }

    // 15 characters on 10 columns: the first 10 fill row 0, and the last 5 wrap to row 1.
    void autoWrap()
    {
        TerminalEmulator t(4, 10);
        t.write("0123456789abcde");
        QCOMPARE(screenText(t, 0), QStringLiteral("0123456789"));
        QCOMPARE(screenText(t, 1), QStringLiteral("abcde"));
    }

    void burstKeepsTenThousandLinesWithColours()
    {
        TerminalEmulator t(24, 80);
        QByteArray burst;
        for (int i = 0; i < 5000; ++i)
            burst += "\x1b[32mline " + QByteArray::number(i) + "\x1b[0m\r\n";
        t.write(burst);
        QCOMPARE(t.scrollbackCount(), 5000 - 24 + 1);
        QCOMPARE(t.text(0), QStringLiteral("line 0"));
        const TerminalCell first = t.cell(0, 0);
        QCOMPARE(first.text, QStringLiteral("l"));
        QVERIFY(!first.attr.has(TerminalAttr::DefaultFg));
        QCOMPARE(screenText(t, 22), QStringLiteral("line 4999"));

        // Two more bursts: the oldest lines go, the bound holds.
        t.write(burst);
        t.write(burst);
        QCOMPARE(t.scrollbackCount(), TerminalEmulator::kScrollbackLimit);
        QCOMPARE(t.droppedLines(), qint64(15000 - 24 + 1 - TerminalEmulator::kScrollbackLimit));
        // Each burst numbers its lines from 0, so the oldest kept line has the number
        // droppedLines() % 5000.
        QCOMPARE(t.text(0), QStringLiteral("line %1").arg(int(t.droppedLines() % 5000)));
        QCOMPARE(screenText(t, 22), QStringLiteral("line 4999"));
    }

    void largeBurstFollowsInOrderWhileTheLoopRuns()
    {
        TerminalEmulator t(24, 80);
        QByteArray burst;
        // The burst is made at least three times kImmediateBytes long, so some of it is certain to
        // be left over after the part handled at once.
        for (int i = 0; burst.size() < 3 * TerminalEmulator::kImmediateBytes; ++i)
            burst += "\x1b[32mline " + QByteArray::number(i) + "\x1b[0m\r\n";
        const int lines = int(burst.count('\n'));
        QSignalSpy changed(&t, &TerminalEmulator::contentChanged);
        t.write(burst);
        // The first part at once, the rest on later turns, and a write behind it waits its turn.
        QVERIFY(t.pendingBytes() > 0);
        // At least kImmediateBytes were handled during write(), so no more than the remainder can
        // be pending.
        QVERIFY(t.pendingBytes() <= burst.size() - TerminalEmulator::kImmediateBytes);
        QCOMPARE(t.text(0), QStringLiteral("line 0"));
        // This write comes while bytes are still pending, and it must appear after them, not
        // before.
        t.write("\x1b[31mlast\x1b[0m");
        // Lets the event loop run until the queue is empty; contentChanged must fire for the
        // immediate part and again for later parts.
        QTRY_COMPARE_WITH_TIMEOUT(t.pendingBytes(), qint64(0), testing::kWaitMs);
        QVERIFY(changed.count() >= 2);
        // lines line breaks plus the "last" row give lines + 1 rows, and 24 of them are on screen.
        // Dropped plus scrolled-back lines must therefore equal lines - 23.
        QCOMPARE(t.droppedLines() + t.scrollbackCount() + 23, qint64(lines));
        QCOMPARE(screenText(t, 22), QStringLiteral("line %1").arg(lines - 1));
        QCOMPARE(screenText(t, 23), QStringLiteral("last"));
        // The red set before "last" still applies when that queued write is processed.
        QVERIFY(!t.cell(t.scrollbackCount() + 23, 0).attr.has(TerminalAttr::DefaultFg));
    }

    void answersAndTitlesGoNowhere()
    {
        TerminalEmulator t(5, 40);
        QSignalSpy changed(&t, &TerminalEmulator::contentChanged);
        // Device attributes, cursor position report, a window title.
        t.write("\x1b[c\x1b[6n\x1b]0;evil title\x07" "after");
        QVERIFY(t.discardedReplyBytes() > 0);
        QCOMPARE(screenText(t, 0), QStringLiteral("after"));
        // The whole write produces exactly one contentChanged, with nothing extra for the title or
        // the replies.
        QCOMPARE(changed.count(), 1);
    }

    void shrinkingAndGrowingKeepsLines()
    {
        TerminalEmulator t(6, 20);
        t.write("\x1b[31mone\x1b[0m\r\ntwo\r\nthree\r\nfour\r\nfive");
        // Shrinking to 2 rows moves the older lines into the scroll-back while "five" stays on the
        // last row.
        t.resize(2, 20);
        QCOMPARE(screenText(t, 1), QStringLiteral("five"));
        QVERIFY(t.scrollbackCount() >= 3);
        // Growing again pulls the lines back onto the screen, and "one" keeps its red.
        t.resize(6, 20);
        QCOMPARE(screenText(t, 0), QStringLiteral("one"));
        QVERIFY(!t.cell(t.scrollbackCount(), 0).attr.has(TerminalAttr::DefaultFg));
        QCOMPARE(screenText(t, 4), QStringLiteral("five"));
    }

    // Narrowing, then widening the window keeps every line whole, on the
    // screen and in the scroll-back; while narrow it shows wrapped.
    void narrowThenWideKeepsTheText_data()
    {
        QTest::addColumn<int>("length");    // of the line that matters
        QTest::addColumn<int>("afterLines"); // lines written after it (before narrowing)
        QTest::addColumn<int>("narrowLines"); // lines written while narrow
        QTest::newRow("in the scroll-back") << 60 << 30 << 0;
        QTest::newRow("wrapped by the output, in the scroll-back") << 200 << 30 << 0;
        QTest::newRow("on the screen") << 60 << 2 << 0;
        QTest::newRow("wrapped by the output, on the screen") << 150 << 2 << 0;
        QTest::newRow("pushed off the screen while narrow") << 60 << 2 << 30;
    }
    void narrowThenWideKeepsTheText()
    {
        QFETCH(int, length);
        QFETCH(int, afterLines);
        QFETCH(int, narrowLines);
        // The line that matters is written in red inside a 10 × 80 window, below "first" and above
        // afterLines numbered lines.
        TerminalEmulator t(10, 80);
        const QByteArray line = "\x1b[31m" + longLine('a', length) + "\x1b[0m";
        QByteArray output = "first\r\n" + line + "\r\n";
        for (int i = 0; i < afterLines; ++i)
            output += "after " + QByteArray::number(i) + "\r\n";
        t.write(output);
        const QString expected = QString::fromLatin1(longLine('a', length));
        // Before narrowing, the line must be found whole once wrapped rows are joined.
        QVERIFY2(wholeLines(t).contains(expected), qPrintable(wholeLines(t).join(QLatin1Char('|'))));

        // Narrows the window to 20 columns.
        t.resize(10, 20);
        QByteArray narrow;
        for (int i = 0; i < narrowLines; ++i)
            narrow += "narrow " + QByteArray::number(i) + "\r\n";
        t.write(narrow);
        // While narrow, the line is checked only when it has reached the scroll-back: 30 lines
        // were written after it, or lines were written while narrow.
        if (narrowLines > 0 || afterLines >= 10)
            QVERIFY2(wholeLines(t).contains(expected), qPrintable(wholeLines(t).join(QLatin1Char('|'))));
        // No stored line is wider than 80, the widest the window has been.
        for (int i = 0; i < t.lineCount(); ++i)
            QVERIFY(t.line(i).columns() <= 80);

        // Widens the window to 100 columns, beyond its first width.
        t.resize(10, 100);
        const QStringList lines = wholeLines(t);
        QVERIFY2(lines.contains(expected), qPrintable(lines.join(QLatin1Char('|'))));
        QVERIFY(lines.contains(QStringLiteral("first")));
        // Shown again at the new width, in its colour.
        int at = -1;
        for (int i = 0; i < t.lineCount() && at < 0; ++i)
            if (t.text(i).startsWith(QLatin1String("a0a1")))
                at = i;
        QVERIFY(at >= 0);
        // That row must be a prefix of the line and hold at least min(80, length) characters. For
        // length 200 this means at least 80 characters, so the line is not left cut at 20 columns.
        QVERIFY(expected.startsWith(t.text(at)));
        QVERIFY(t.text(at).size() >= std::min(80, length));
        QVERIFY(!t.cell(at, 0).attr.has(TerminalAttr::DefaultFg));
    }

    // Copying across a row the output wrapped copies one line; a row that
    // ended exactly at the edge stays a line of its own.
    void copyAcrossAWrap_data()
    {
        QTest::addColumn<QByteArray>("output");
        QTest::addColumn<int>("scrollAway"); // lines written after it
        QTest::addColumn<QString>("copied");
        const QByteArray id = longLine('x', 70);
        QTest::newRow("wrapped on the screen") << "id " + id << 0 << "id " + QString::fromLatin1(id);
        QTest::newRow("wrapped in the scroll-back") << "id " + id << 20 << "id " + QString::fromLatin1(id);
        // 39 y's plus one space fill the 40-column row, and " z" wraps to the next row. The copy
        // must keep both spaces.
        QTest::newRow("blank at the wrap") << longLine('y', 39) + "  z" << 0
                                           << QString::fromLatin1(longLine('y', 39)) + "  z";
        // 40 w's fill the row exactly and are followed by a real line break. The copy must keep
        // the break as \n, not join the two rows.
        QTest::newRow("full row, then a line break") << longLine('w', 40) + "\r\nnext" << 0
                                                     << QString::fromLatin1(longLine('w', 40)) + "\nnext";
        QTest::newRow("full row and line break in the scroll-back") << longLine('w', 40) + "\r\nnext" << 20
                                                                    << QString::fromLatin1(longLine('w', 40)) + "\nnext";
    }
    void copyAcrossAWrap()
    {
        QFETCH(QByteArray, output);
        QFETCH(int, scrollAway);
        QFETCH(QString, copied);
        testing::installLookOnce();
        TerminalEmulator t(8, 40);
        TerminalView view(&t);
        view.show();
        QTRY_VERIFY(view.isVisible());
        // The view sizes the emulator from its own size once shown, so the size is set back to 8 ×
        // 40 before anything is written.
        t.resize(8, 40);
        QCOMPARE(t.columns(), 40);
        QByteArray all = "start\r\n" + output + "\r\nend";
        for (int i = 0; i < scrollAway; ++i)
            all += "\r\nmore " + QByteArray::number(i);
        t.write(all);
        view.selectAll();
        const QString text = view.selectedText();
        // Selecting everything must yield "start", the copied text and "end" as separate lines,
        // whether the wrapped row is on screen or in the scroll-back.
        QVERIFY2(text.contains(QLatin1String("start\n") + copied + QLatin1String("\nend")), qPrintable(text));
    }

    void viewTakesRowsAndColumnsFromItsSize()
    {
        testing::installLookOnce();
        TerminalEmulator t(24, 80);
        TerminalView view(&t);
        view.resize(400, 300);
        view.show();
        QTRY_VERIFY(view.isVisible());
        const QSizeF cell = view.cellSize();
        const QSize area = view.viewport()->size();
        // Columns and rows are the viewport size divided by the cell size, rounded down. For
        // example, a 380-pixel wide viewport with 8-pixel cells gives 47 columns.
        QCOMPARE(t.columns(), int(area.width() / cell.width()));
        QCOMPARE(t.rows(), int(area.height() / cell.height()));
        view.resize(800, 500);
        // Polled until it matches, then rows are compared against the new viewport height.
        QTRY_COMPARE(t.columns(), int(view.viewport()->width() / cell.width()));
        QCOMPARE(t.rows(), int(view.viewport()->height() / cell.height()));
    }

    void viewFollowsOutputOnlyAtTheBottom()
    {
        testing::installLookOnce();
        TerminalEmulator t(24, 80);
        TerminalView view(&t);
        view.resize(400, 200);
        view.show();
        QByteArray lines;
        for (int i = 0; i < 200; ++i)
            lines += "line " + QByteArray::number(i) + "\r\n";
        t.write(lines);
        // After 200 lines the view is following, and the scroll bar is at its maximum.
        QVERIFY(view.isFollowing());
        QScrollBar *bar = view.verticalScrollBar();
        QCOMPARE(bar->value(), bar->maximum());

        // Scrolled up by wheel: new output does not move what is shown.
        QWheelEvent wheel(QPointF(50, 50), view.mapToGlobal(QPointF(50, 50)), QPoint(), QPoint(0, 240), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(view.viewport(), &wheel);
        QVERIFY(bar->value() < bar->maximum());
        QVERIFY(!view.isFollowing());
        // Remembers the text of the top visible line; more output must not change which text is at
        // the top.
        const QString shown = t.text(view.topLine());
        t.write(lines);
        QCOMPARE(t.text(view.topLine()), shown);

        // Back at the bottom it follows again.
        bar->setValue(bar->maximum());
        t.write("last\r\n");
        QVERIFY(view.isFollowing());
        QCOMPARE(bar->value(), bar->maximum());
    }

    void selectionIsCopied()
    {
        testing::installLookOnce();
        TerminalEmulator t(24, 80);
        TerminalView view(&t);
        view.resize(600, 300);
        view.show();
        t.write("hello world\r\nsecond line");
        const QSizeF cell = view.cellSize();
        // The view row where screen row 0 appears, counting from the view's top line. The y value
        // is the vertical centre of that row.
        const int top = t.scrollbackCount() - view.topLine(); // row of the screen's first line in view
        const int y = int((top + 0.5) * cell.height());
        // Drags from column 0 to column 5. Column 5 is not included, so the selection is columns 0
        // to 4, "hello".
        QTest::mousePress(view.viewport(), Qt::LeftButton, {}, QPoint(1, y));
        QTest::mouseMove(view.viewport(), QPoint(int(5 * cell.width()), y));
        QTest::mouseRelease(view.viewport(), Qt::LeftButton, {}, QPoint(int(5 * cell.width()), y));
        QCOMPARE(view.selectedText(), QStringLiteral("hello"));
        view.setFocus();
        // Ctrl+C while focused puts the selection on the clipboard.
        QTest::keyClick(&view, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("hello"));

        // Across two lines.
        const int y2 = int((top + 1.5) * cell.height());
        // Drags from column 6 of row 0 to column 6 of row 1. This takes "world", a line break and
        // the first six cells of the next row, "second".
        QTest::mousePress(view.viewport(), Qt::LeftButton, {}, QPoint(int(6 * cell.width()), y));
        QTest::mouseMove(view.viewport(), QPoint(int(6 * cell.width()), y2));
        QTest::mouseRelease(view.viewport(), Qt::LeftButton, {}, QPoint(int(6 * cell.width()), y2));
        QCOMPARE(view.selectedText(), QStringLiteral("world\nsecond"));
    }

    // A selection stays on its text while output moves it into the
    // scroll-back, also after the window got narrower (its rows then take
    // more rows there); a copy with nothing to copy keeps the clipboard.
    void copyKeepsToItsText_data()
    {
        QTest::addColumn<QByteArray>("picked");
        QTest::addColumn<bool>("narrower"); // the window narrower before selecting
        QTest::addColumn<QString>("how");    // "line", "blanks" (past its end) or "click"
        QTest::addColumn<int>("after");      // lines written once it is selected
        QTest::addColumn<QString>("copied"); // empty: the clipboard keeps what it had
        const QByteArray shortLine = "picked line";
        // A 100-character line takes two rows at the starting width, which is over 60 columns.
        const QByteArray wrapped = longLine('p', 100);
        QTest::newRow("on the screen") << shortLine << false << "line" << 1 << QString::fromLatin1(shortLine);
        QTest::newRow("moved into the scroll-back") << shortLine << false << "line" << 60 << QString::fromLatin1(shortLine);
        QTest::newRow("wrapped, moved into the scroll-back") << wrapped << false << "line" << 60 << QString::fromLatin1(wrapped);
        QTest::newRow("narrower window, moved into the scroll-back") << shortLine << true << "line" << 60
                                                                     << QString::fromLatin1(shortLine);
        QTest::newRow("narrower window, wrapped, moved into the scroll-back") << wrapped << true << "line" << 60
                                                                              << QString::fromLatin1(wrapped);
        QTest::newRow("nothing selected") << shortLine << false << "click" << 60 << QString();
        QTest::newRow("only blanks selected") << shortLine << false << "blanks" << 60 << QString();
        // Writing kScrollbackLimit + 50 lines after it drops the selected line from the
        // scroll-back, so nothing is left to copy.
        QTest::newRow("its text left the scroll-back") << shortLine << false << "line"
                                                      << TerminalEmulator::kScrollbackLimit + 50 << QString();
    }
    void copyKeepsToItsText()
    {
        QFETCH(QByteArray, picked);
        QFETCH(bool, narrower);
        QFETCH(QString, how);
        QFETCH(int, after);
        QFETCH(QString, copied);
        testing::installLookOnce();
        TerminalEmulator t(24, 80);
        TerminalView view(&t);
        view.resize(620, 300);
        view.show();
        QTRY_VERIFY(view.isVisible());
        const int wide = t.columns();
        // With more than 60 columns, each "before N " plus 50 b's (9 + 50 = 59 characters) fits in
        // a single row.
        QVERIFY(wide > 60);
        // Lines the narrower window cuts: kept whole, they take two rows
        // each when they scroll away.
        QByteArray before;
        for (int i = 0; i < 3; ++i)
            before += "before " + QByteArray::number(i) + " " + longLine('b', 50) + "\r\n";
        t.write(before + picked + "\r\n");
        if (narrower) {
            view.resize(320, 300);
            // Under 50 columns, each of those 59-character lines takes two rows.
            QTRY_VERIFY(t.columns() < 50);
        }
        // The picked line starts in the screen's fourth row, as written.
        const QSizeF cell = view.cellSize();
        // The number of rows the picked line covers at the starting width, rounded up: 100
        // characters at 80 columns take 2 rows, and "picked line" takes 1.
        const int rows = (int(picked.size()) + wide - 1) / wide;
        // Screen row 3 expressed as a row of the view, counted from the view's top line.
        const int row = t.scrollbackCount() + 3 - view.topLine();
        // Converts a column and a view row to the pixel at that column's left edge, vertically
        // centred in the row.
        auto at = [&](int column, int r) {
            return QPoint(int(column * cell.width()), int((r + 0.5) * cell.height()));
        };
        QPoint from = at(0, row);
        // The selection ends after the line's last character on its last row. For 100 characters
        // at 80 columns, that is column 20 of the second row.
        QPoint to = at(int(picked.size()) - (rows - 1) * wide, row + rows - 1);
        if (how == QLatin1String("blanks")) {
            // "blanks" selects columns 5 to 15 past the line's end, where only empty cells are.
            from = at(int(picked.size()) + 5, row);
            to = at(int(picked.size()) + 15, row);
        } else if (how == QLatin1String("click")) {
            // "click" presses and releases at the same point, which leaves nothing selected.
            to = from;
        }
        QTest::mousePress(view.viewport(), Qt::LeftButton, {}, from);
        QTest::mouseMove(view.viewport(), to);
        QTest::mouseRelease(view.viewport(), Qt::LeftButton, {}, to);
        if (how == QLatin1String("line"))
            QCOMPARE(view.selectedText(), QString::fromLatin1(picked));

        QByteArray more;
        for (int i = 0; i < after; ++i)
            more += "after " + QByteArray::number(i) + "\r\n";
        t.write(more);
        // Waits until every queued byte is processed, so the selection is checked after all the
        // output has moved it.
        QTRY_COMPARE(t.pendingBytes(), 0);
        QCOMPARE(view.selectedText(), copied);
        // The clipboard gets a known text first, so a copy with nothing to copy shows as "kept"
        // staying.
        QApplication::clipboard()->setText(QStringLiteral("kept"));
        view.setFocus();
        QTest::keyClick(&view, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QApplication::clipboard()->text(), copied.isEmpty() ? QStringLiteral("kept") : copied);
    }

    // A program that takes the alternate screen gives the main one back as
    // it was: its text, its wrapped lines, the cursor; nothing it drew stays
    // or reaches the scroll-back.
    void alternateScreenKeepsTheMainScreen_data()
    {
        QTest::addColumn<QByteArray>("program"); // what it writes on its screen
        QTest::addColumn<bool>("resized");       // the window grows and shrinks back meanwhile
        // Clears its screen, draws a header and a table row, then puts "status" at row 5, column
        // 1.
        QTest::newRow("draws and leaves") << QByteArray("\x1b[H\x1b[2Jtop - 12:00\r\n  PID  java\x1b[5;1Hstatus")
                                          << false;
        QByteArray many;
        for (int i = 0; i < 100; ++i)
            many += "program line " + QByteArray::number(i) + "\r\n";
        QTest::newRow("scrolls its own screen") << many << false;
        // 150 q's wrap over four rows of 40 columns before a shorter wrapped line.
        QTest::newRow("wraps its own lines") << longLine('q', 150) + "\r\n" + longLine('r', 70) << false;
        QTest::newRow("window larger and back meanwhile") << QByteArray("\x1b[2Jfull screen") << true;
    }
    void alternateScreenKeepsTheMainScreen()
    {
        QFETCH(QByteArray, program);
        QFETCH(bool, resized);
        testing::installLookOnce();
        TerminalEmulator t(8, 40);
        // The main screen gets a 60-character wrapped line and 12 numbered lines in an 8-row
        // window, so some lines are in the scroll-back. The prompt leaves the cursor partway along
        // a row.
        QByteArray main = "main 0\r\n" + longLine('w', 60) + "\r\nmain 2\r\n";
        for (int i = 3; i < 12; ++i)
            main += "main " + QByteArray::number(i) + "\r\n";
        t.write(main + "prompt> ");
        const QStringList mainLines = wholeLines(t);
        const int scrollback = t.scrollbackCount();
        const QPoint cursor = t.cursor();

        // CSI ?1049 h switches to the alternate screen, and CSI ?1049 l below switches back.
        t.write("\x1b[?1049h");
        QVERIFY(t.onAlternateScreen());
        t.write(program);
        if (resized) {
            // Grows to 11 × 52 and back to 8 × 40 while the alternate screen is shown.
            t.resize(11, 52);
            t.resize(8, 40);
        }
        t.write("\x1b[?1049l");
        QVERIFY(!t.onAlternateScreen());

        // Back on the main screen, the scroll-back count, every joined line and the cursor
        // position must be the same as before the switch.
        QCOMPARE(t.scrollbackCount(), scrollback);
        QCOMPARE(wholeLines(t), mainLines);
        QCOMPARE(t.cursor(), cursor);
    }

    void typedKeysAreNotTaken()
    {
        testing::installLookOnce();
        KeyCatcher parent;
        // The layout and the view, once added to it, belong to parent and go with it.
        auto *layout = new QVBoxLayout(&parent);
        TerminalEmulator t(24, 80);
        auto *view = new TerminalView(&t);
        layout->addWidget(view);
        parent.resize(400, 300);
        parent.show();
        t.write("ready");
        QSignalSpy changed(&t, &TerminalEmulator::contentChanged);
        view->setFocus();
        // Typed keys must neither write to the emulator (no contentChanged) nor change the screen.
        QTest::keyClicks(view, "say hi");
        QTest::keyClick(view, Qt::Key_Return);
        QCOMPARE(changed.count(), 0);
        QCOMPARE(screenText(t, 0), QStringLiteral("ready"));
        // Return must reach the parent, so the view does not consume it.
        QVERIFY(parent.keys.contains(Qt::Key_Return));
    }
};

// QTEST_MAIN creates the application object and runs every test slot, feeding each one the rows of
// its _data slot.
QTEST_MAIN(TestTerminal)
#include "test_terminal.moc"
