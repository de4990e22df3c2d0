// The terminal emulator fed server output in slices, as the socket delivers
// it, with the window resized now and then; then every line and cell is read
// back the way the view reads them.
//
// Input: rows, columns, the length n of a plan and n plan bytes, then the
// output. Plan byte i (taken in turn) sets the length of slice i (its low six
// bits, plus one); with both high bits set the window is resized first.

#include "fuzz_support.h"

#include "widget/terminal_emulator.h"

#include <QList>

#include <algorithm>

namespace {

constexpr int kMaxRows = 48;
constexpr int kMaxColumns = 120;
constexpr int kCellReadLines = 500;

QString describe(int index, int column) { return QStringLiteral("line %1 column %2").arg(index).arg(column); }

bool validText(const QString &text)
{
    const QList<uint> points = text.toUcs4();
    if (QString::fromUcs4(reinterpret_cast<const char32_t *>(points.constData()), points.size()) != text)
        return false; // a lone surrogate
    for (const uint p : points) {
        if (p < 0x20 || p == 0x7F || p > 0x10FFFF || (p >= 0xD800 && p <= 0xDFFF))
            return false;
    }
    return true;
}

// The line's runs cover its cells and text from the start, without gaps.
void checkLine(const TerminalLine &line, int index, int widest)
{
    int column = -1;
    int textEnd = 0;
    for (const TerminalRun &run : line.runs) {
        fuzz::check(run.cells > 0, "empty run", describe(index, run.column));
        fuzz::check(!run.wide || run.cells % 2 == 0, "wide run of odd cells", describe(index, run.column));
        fuzz::check(column < 0 || run.column == column, "runs not contiguous", describe(index, run.column));
        fuzz::check(run.textStart == textEnd, "run texts not contiguous", describe(index, run.column));
        column = run.column + run.cells;
        textEnd = run.textStart + run.textLength;
    }
    fuzz::check(textEnd == line.text.size(), "text beyond the runs", describe(index, column));
    fuzz::check(line.columns() <= widest, "line wider than the window ever was", describe(index, line.columns()));
}

bool sameLine(const TerminalLine &a, const TerminalLine &b)
{
    return a.text == b.text
        && std::equal(a.runs.begin(), a.runs.end(), b.runs.begin(), b.runs.end(), [](const TerminalRun &x, const TerminalRun &y) {
               return x.column == y.column && x.cells == y.cells && x.textStart == y.textStart
                   && x.textLength == y.textLength && x.wide == y.wide && x.attr == y.attr;
           });
}

// The runs of a line, for the report of a broken check.
QString runsOf(const TerminalLine &line)
{
    QString out = QLatin1Char('"') + line.text + QLatin1Char('"');
    for (const TerminalRun &run : line.runs)
        out += QStringLiteral(" [%1+%2 text %3+%4%5 flags %6 fg %7 bg %8]")
                   .arg(run.column).arg(run.cells).arg(run.textStart).arg(run.textLength)
                   .arg(run.wide ? QStringLiteral(" wide") : QString()).arg(run.attr.flags)
                   .arg(run.attr.fg, 0, 16).arg(run.attr.bg, 0, 16);
    return out;
}

// Every cell of a line, and the line's text as the cells spell it.
QString readCells(const TerminalEmulator &t, int index)
{
    const TerminalLine line = t.line(index);
    QString spelled;
    int previousWidth = 1;
    for (int column = 0; column < line.columns() + 1; ++column) {
        const TerminalCell cell = t.cell(index, column);
        fuzz::check(cell.width >= 0 && cell.width <= 2, "cell width", describe(index, column));
        fuzz::check(cell.width != 0 || previousWidth == 2, "second half without a wide first half",
                    describe(index, column));
        fuzz::check(cell.width != 0 || cell.text.isEmpty(), "text in a second half", describe(index, column));
        fuzz::check(validText(cell.text), "cell text", describe(index, column) + QLatin1Char(' ') + cell.text);
        if (column >= line.columns())
            fuzz::check(cell.text.isEmpty() && cell.attr == TerminalAttr{}, "cell after the line's end",
                        describe(index, column));
        if (cell.width != 0)
            spelled += cell.text.isEmpty() ? QStringLiteral(" ") : cell.text;
        previousWidth = cell.width == 0 ? 1 : cell.width;
    }
    while (spelled.endsWith(QLatin1Char(' ')))
        spelled.chop(1);
    return spelled;
}

void checkEmulator(const TerminalEmulator &t, int rows, int columns, int widest)
{
    // A window narrower than a wide character still gets two columns.
    fuzz::check(t.rows() == rows && t.columns() == std::max(2, columns), "size");
    columns = t.columns();
    fuzz::check(t.scrollbackCount() >= 0 && t.scrollbackCount() <= TerminalEmulator::kScrollbackLimit,
                "scroll-back beyond its bound", QString::number(t.scrollbackCount()));
    fuzz::check(t.lineCount() == t.scrollbackCount() + rows, "line count");
    const QPoint cursor = t.cursor();
    fuzz::check(cursor.x() >= 0 && cursor.x() < columns && cursor.y() >= 0 && cursor.y() < rows, "cursor outside the screen",
                QStringLiteral("%1,%2 of %3x%4").arg(cursor.x()).arg(cursor.y()).arg(columns).arg(rows));
    // Every line's shape; the cells one by one of the screen and the newest
    // scroll-back (reading a cell costs its whole line, and a full scroll-back
    // of wide coloured lines would take the run past its time limit).
    const int firstRead = std::max(0, t.scrollbackCount() - kCellReadLines);
    for (int index = 0; index < t.lineCount(); ++index) {
        const TerminalLine line = t.line(index);
        checkLine(line, index, widest);
        if (index >= firstRead)
            fuzz::check(t.text(index) == readCells(t, index), "text differs from its cells", describe(index, 0) + t.text(index));
    }
    fuzz::check(t.line(-1).runs.empty() && t.line(t.lineCount()).runs.empty(), "lines outside the range");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::ensureApplication();
    if (size < 4)
        return 0;
    int rows = 1 + data[0] % kMaxRows;
    int columns = 1 + data[1] % kMaxColumns;
    const size_t planSize = 1 + data[2] % 8;
    if (size < 3 + planSize)
        return 0;
    const uint8_t *plan = data + 3;
    const QByteArray output = fuzz::bytes(data + 3 + planSize, size - 3 - planSize);

    TerminalEmulator t(rows, columns);
    int widest = t.columns();
    qsizetype at = 0;
    for (size_t slice = 0; at < output.size(); ++slice) {
        const uint8_t step = plan[slice % planSize];
        if ((step & 0xC0) == 0xC0) {
            rows = 1 + int(step + slice) % kMaxRows;
            // Every other resize only changes the height: lines come back from the scroll-back unchanged.
            const bool taller = slice % 2 == 0;
            const int before = t.scrollbackCount();
            QList<TerminalLine> last;
            QStringList lastTexts;
            if (taller && rows > t.rows()) {
                for (int i = std::max(0, before - (rows - t.rows())); i < before; ++i) {
                    last << t.line(i);
                    lastTexts << t.text(i);
                }
            } else if (!taller) {
                columns = 1 + int(step * 7 + slice * 13) % kMaxColumns;
            }
            t.resize(rows, columns);
            widest = std::max(widest, t.columns());
            const int back = before - t.scrollbackCount();
            if (!last.isEmpty() && back > 0) {
                fuzz::check(back <= last.size(), "more lines back than the window grew");
                for (int i = 0; i < back; ++i) {
                    const int index = t.scrollbackCount() + i;
                    const QString shown = t.text(index);
                    const TerminalLine &was = last.at(last.size() - back + i);
                    // Without reflow, a line wider than the window comes back cut at its right.
                    const QString &wasText = lastTexts.at(last.size() - back + i);
                    fuzz::check(was.columns() > t.columns() ? wasText.startsWith(shown) : shown == wasText,
                                "line changed on its way back", describe(index, 0) + shown + QStringLiteral(" was ") + wasText);
                    // A line wider than the window comes back cut; libvterm fills the
                    // columns a restored line did not have with the current pen, so it
                    // may come back wider, never narrower.
                    const TerminalLine now = t.line(index);
                    fuzz::check(was.columns() > t.columns() || now.columns() > was.columns()
                                    || (now.columns() == was.columns() && sameLine(was, now)),
                                "cells changed on their way back",
                                describe(index, 0) + QLatin1Char(' ') + runsOf(now) + QStringLiteral(" was ") + runsOf(was));
                }
            }
        }
        const qsizetype length = 1 + (step & 0x3F);
        t.write(output.mid(at, length));
        at += length;
    }
    checkEmulator(t, rows, columns, widest);
    return 0;
}
