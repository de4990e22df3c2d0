/*
 * Paints a TerminalEmulator's lines into the viewport and keeps the vertical scroll bar, the
 * selection and the clipboard in step with it. The scroll bar's value is the index of the top line
 * shown: while following, syncScrollBar pins it to the maximum on every contentChanged; otherwise
 * m_topStable, a stable row number (droppedLines() plus value), keeps the same rows in view as old
 * rows leave the front. A selection is a pair of TerminalPos places that are located anew on each
 * paint and copy. A screen switch or a change of width clears it. Each resize turns the viewport
 * size into rows and columns and resizes the emulator.
 */
#include "widget/terminal_view.h"

#include "widget/terminal_emulator.h"

#include "ui/popup_menu.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

namespace {

// QString::fromUcs4 gives a surrogate pair for points above U+FFFF, so the result can hold two
// QChars.
QString fromPoint(uint point)
{
    const char32_t c = point;
    return QString::fromUcs4(&c, 1);
}

} // namespace

TerminalView::TerminalView(TerminalEmulator *emulator, QWidget *parent)
    : QAbstractScrollArea(parent), m_emulator(emulator)
{
    setObjectName(QStringLiteral("terminalView"));
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::ClickFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Always there, so the column count does not change when output starts to scroll.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    viewport()->setCursor(Qt::IBeamCursor);
    viewport()->setAutoFillBackground(false);

    // m_cell is measured from the regular font only; bold runs are drawn on the same grid.
    m_font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    m_font.setStyleHint(QFont::Monospace);
    m_font.setFixedPitch(true);
    m_font.setPixelSize(13);
    m_boldFont = m_font;
    m_boldFont.setBold(true);
    const QFontMetricsF metrics(m_font);
    // The exact advance, so a run drawn as one string keeps to the cell grid.
    m_cell = QSizeF(metrics.horizontalAdvance(QLatin1Char('M')), std::ceil(metrics.lineSpacing()));
    // The cell width is a divisor when columns and rows are worked out and when clicks are mapped
    // to cells, so a font measuring under one pixel falls back to an 8 by 16 cell.
    if (m_cell.width() < 1)
        m_cell.setWidth(8);
    if (m_cell.height() < 1)
        m_cell.setHeight(16);

    connect(m_emulator, &TerminalEmulator::contentChanged, this, &TerminalView::onContentChanged);
    // Only the user's scrolling gets here, since syncScrollBar sets m_syncing around its own
    // setRange and setValue. Reaching the maximum turns following on; any other value is kept as a
    // stable row number, so rows later dropped from the front do not move the view.
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        if (m_syncing)
            return;
        m_follow = value >= verticalScrollBar()->maximum();
        m_topStable = m_emulator->droppedLines() + value;
    });
    // Sets the range for an emulator that may already hold lines, before the first resize.
    syncScrollBar();
}

// The range is 0 to lineCount() minus rows(), so the value is directly the index passed to line().
int TerminalView::topLine() const
{
    return verticalScrollBar()->value();
}

void TerminalView::scrollToBottom()
{
    m_follow = true;
    syncScrollBar();
    viewport()->update();
}

void TerminalView::syncScrollBar()
{
    QScrollBar *bar = verticalScrollBar();
    const int max = std::max(0, m_emulator->lineCount() - m_emulator->rows());
    // Example: 124 lines and 24 rows give max 100; with m_topStable 50 and droppedLines() going
    // from 0 to 10, the value becomes 40, which shows the same rows. When the kept rows are gone
    // the clamp stops at 0.
    int value = m_follow ? max : int(std::clamp<qint64>(m_topStable - m_emulator->droppedLines(), 0, max));
    m_syncing = true;
    bar->setRange(0, max);
    bar->setPageStep(m_emulator->rows());
    bar->setSingleStep(1);
    bar->setValue(value);
    m_syncing = false;
    // After clamping, the stable number is taken again from what is actually shown.
    if (!m_follow)
        m_topStable = m_emulator->droppedLines() + value;
    // Being at the bottom, by scrolling or because too little is left to scroll, means following
    // again.
    if (value >= max)
        m_follow = true;
}

void TerminalView::onContentChanged()
{
    // The other screen shows other text: what was selected is not there.
    if (m_emulator->screenSwitches() != m_screenSwitches) {
        m_screenSwitches = m_emulator->screenSwitches();
        m_hasSelection = false;
        m_selecting = false;
    }
    syncScrollBar();
    viewport()->update();
}

void TerminalView::updateGeometryFromCells()
{
    const QSize size = viewport()->size();
    // Whole cells only: a 640 by 360 viewport with 8 by 16 cells gives 80 columns and 22 rows, and
    // the leftover half row stays blank. Each count is at least 1.
    const int columns = std::max(1, int(size.width() / m_cell.width()));
    const int rows = std::max(1, int(size.height() / m_cell.height()));
    // Rows are wrapped anew at another width: a selection would point elsewhere.
    if (columns != m_emulator->columns())
        m_hasSelection = false;
    m_emulator->resize(rows, columns);
    syncScrollBar();
}

void TerminalView::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    updateGeometryFromCells();
}

// Nothing is moved in pixels: paintEvent reads the top line from the scroll bar, so a repaint is
// enough.
void TerminalView::scrollContentsBy(int, int)
{
    viewport()->update();
}

void TerminalView::paintEvent(QPaintEvent *)
{
    QPainter p(viewport());
    const QColor defaultFg = m_emulator->defaultForeground();
    const QColor defaultBg = m_emulator->defaultBackground();
    // The whole viewport is filled with the default background first, so runs fill only where
    // their background differs from it.
    p.fillRect(viewport()->rect(), defaultBg);
    const qreal cw = m_cell.width();
    const qreal ch = m_cell.height();
    const QFontMetricsF metrics(m_font);
    const qreal ascent = metrics.ascent();
    const int top = topLine();
    // The ceiling covers a partly shown last row, but never more than the screen's rows: 360 px of
    // 16 px cells gives 23, capped at 22.
    const int visible = std::min(m_emulator->rows(), int(std::ceil(viewport()->height() / ch)));
    const Pos selFrom = std::min(m_anchor, m_extent);
    const Pos selTo = std::max(m_anchor, m_extent);
    const bool selection = hasSelection();

    for (int r = 0; r < visible; ++r) {
        const int index = top + r;
        if (index >= m_emulator->lineCount())
            break;
        const TerminalLine line = m_emulator->line(index);
        const qreal y = r * ch;
        for (const TerminalRun &run : line.runs) {
            QColor fg = run.attr.has(TerminalAttr::DefaultFg) ? defaultFg : QColor(run.attr.fg);
            QColor bg = run.attr.has(TerminalAttr::DefaultBg) ? defaultBg : QColor(run.attr.bg);
            if (run.attr.has(TerminalAttr::Reverse))
                std::swap(fg, bg);
            const QRectF rect(run.column * cw, y, run.cells * cw, ch);
            if (bg != defaultBg)
                p.fillRect(rect, bg);
            p.setFont(run.attr.has(TerminalAttr::Bold) ? m_boldFont : m_font);
            p.setPen(fg);
            const QString text = line.text.mid(run.textStart, run.textLength);
            if (!run.wide && text.size() == run.cells) {
                // One character per cell: placed one by one so fallback
                // glyphs of other widths cannot shift the columns.
                bool plain = true;
                // Text below U+2500 is drawn as one string; from the box-drawing block up, each
                // character is placed at its own cell.
                for (QChar c : text)
                    plain = plain && c.unicode() < 0x2500;
                if (plain) {
                    p.drawText(QPointF(rect.left(), y + ascent), text);
                } else {
                    for (int i = 0; i < text.size(); ++i)
                        p.drawText(QPointF(rect.left() + i * cw, y + ascent), QString(text.at(i)));
                }
            } else {
                // Wide runs and runs whose UTF-16 length differs from their cell count are drawn
                // by cluster: a base character plus the marks after it (combining marks, U+200D,
                // variation selectors FE00 to FE0F) go to one column, and each new base advances
                // by step. col starts one step before the run, so the first base lands on
                // run.column; for a wide run at column 4, two characters go to columns 4 and 6.
                const int step = run.wide ? 2 : 1;
                const QList<uint> points = text.toUcs4();
                int col = run.column - step;
                QString cluster;
                auto flush = [&] {
                    if (!cluster.isEmpty() && col >= run.column)
                        p.drawText(QPointF(col * cw, y + ascent), cluster);
                    cluster.clear();
                };
                for (uint cp : points) {
                    const QChar::Category cat = QChar::category(char32_t(cp));
                    const bool mark = cat == QChar::Mark_NonSpacing || cat == QChar::Mark_SpacingCombining
                        || cat == QChar::Mark_Enclosing || cp == 0x200D || (cp >= 0xFE00 && cp <= 0xFE0F);
                    if (!mark || cluster.isEmpty()) {
                        flush();
                        col += step;
                    }
                    cluster += fromPoint(cp);
                }
                flush();
            }
            if (run.attr.has(TerminalAttr::Underline))
                p.fillRect(QRectF(rect.left(), y + ascent + 1.5, rect.width(), 1), fg);
            if (run.attr.has(TerminalAttr::Strike))
                p.fillRect(QRectF(rect.left(), y + ch / 2, rect.width(), 1), fg);
        }
        if (selection) {
            // The columns of this row between the selection's ends.
            const Pos rowStart = m_emulator->positionAt(index, 0);
            const int width = m_emulator->columns();
            auto columnOf = [&](const Pos &pos) {
                if (pos < rowStart)
                    return 0;
                if (pos.line > rowStart.line)
                    return width;
                return std::min(pos.cell - rowStart.cell, width);
            };
            const int from = columnOf(selFrom);
            const int to = columnOf(selTo);
            if (to > from)
                p.fillRect(QRectF(from * cw, y, (to - from) * cw, ch), QColor(59, 111, 234, 110));
        }
    }
    // The cursor, while the screen's last rows are in view.
    const QPoint cursor = m_emulator->cursor();
    // The screen starts at index scrollbackCount(), so with 100 rows of scroll-back, the cursor on
    // screen row 5 and top 90, it is drawn in view row 15.
    const int cursorRow = m_emulator->scrollbackCount() + cursor.y() - top;
    if (cursorRow >= 0 && cursorRow < visible)
        p.fillRect(QRectF(cursor.x() * cw, cursorRow * ch + ch - 2, cw, 2), QColor(0xD4, 0xD4, 0xD4, 160));
}

// The row is clamped to the screen's rows and the index to the last line. The column is rounded to
// the nearest cell edge and may equal columns(), so a press on a cell's right half places the end
// after it, and a selection can take a row's last cell.
TerminalView::Pos TerminalView::posAt(const QPoint &point) const
{
    const int row = std::clamp(int(point.y() / m_cell.height()), 0, std::max(0, m_emulator->rows() - 1));
    const int column = std::clamp(int(std::lround(point.x() / m_cell.width())), 0, m_emulator->columns());
    const int index = std::min(topLine() + row, std::max(0, m_emulator->lineCount() - 1));
    return m_emulator->positionAt(index, column);
}

// A selection whose anchor equals its extent counts as none.
bool TerminalView::hasSelection() const
{
    int index = 0;
    int column = 0;
    // Nothing is left of a selection whose text has left the scroll-back.
    return m_hasSelection && !(m_anchor == m_extent)
        && m_emulator->locate(std::max(m_anchor, m_extent), &index, &column);
}

QString TerminalView::selectedText() const
{
    if (!hasSelection())
        return {};
    int fromIndex = 0;
    int fromColumn = 0;
    int toIndex = 0;
    int toColumn = 0;
    if (!m_emulator->locate(std::min(m_anchor, m_extent), &fromIndex, &fromColumn)) {
        fromIndex = 0; // its start has left the scroll-back: from what is kept
        fromColumn = 0;
    }
    if (!m_emulator->locate(std::max(m_anchor, m_extent), &toIndex, &toColumn))
        return {};
    QString out;
    for (int index = fromIndex; index <= toIndex && index < m_emulator->lineCount(); ++index) {
        const int a = index == fromIndex ? fromColumn : 0;
        const int b = index == toIndex ? toColumn : -1;
        if (index < toIndex && m_emulator->continues(index)) {
            // A wrapped line is one line: its rows join without a break,
            // blanks at the wrap included.
            QString part = m_emulator->text(index, a, -1, false);
            // Trailing default blanks are not in line(), so the rest of the row's width is padded
            // back: with rowWidth 80, columns() 72 and a of 0, eight spaces join before the next
            // row.
            const int blanks = m_emulator->rowWidth(index) - std::max(a, m_emulator->line(index).columns());
            if (blanks > 0)
                part += QString(blanks, QLatin1Char(' '));
            out += part;
            continue;
        }
        out += m_emulator->text(index, a, b);
        if (index < toIndex)
            out += QLatin1Char('\n');
    }
    return out;
}

// Spans from the first kept line to past the last cell of the screen's last row. Taking the switch
// count now keeps the next contentChanged from clearing the new selection over an earlier switch.
void TerminalView::selectAll()
{
    m_anchor = m_emulator->positionAt(0, 0);
    m_extent = m_emulator->positionAt(m_emulator->lineCount() - 1, m_emulator->columns());
    m_hasSelection = true;
    m_screenSwitches = m_emulator->screenSwitches();
    viewport()->update();
}

void TerminalView::copy() const
{
    // Nothing to copy leaves what the clipboard holds.
    const QString text = selectedText();
    if (!text.isEmpty())
        QApplication::clipboard()->setText(text);
}

// Copy (or Ctrl+Shift+C) and select-all are handled here, and the arrow and page keys go to the
// scroll area's own scrolling; everything else is ignored, so it propagates to the parent.
void TerminalView::keyPressEvent(QKeyEvent *event)
{
    if (event->matches(QKeySequence::Copy)
        || (event->key() == Qt::Key_C && event->modifiers() == (Qt::ControlModifier | Qt::ShiftModifier))) {
        copy();
        event->accept();
        return;
    }
    if (event->matches(QKeySequence::SelectAll)) {
        selectAll();
        event->accept();
        return;
    }
    switch (event->key()) {
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Up:
    case Qt::Key_Down:
        QAbstractScrollArea::keyPressEvent(event);
        return;
    case Qt::Key_Home:
        if (event->modifiers() & Qt::ControlModifier) {
            // Goes through the valueChanged handler, which ends following unless there is nothing
            // to scroll.
            verticalScrollBar()->setValue(0);
            return;
        }
        break;
    case Qt::Key_End:
        if (event->modifiers() & Qt::ControlModifier) {
            scrollToBottom();
            return;
        }
        break;
    default:
        break;
    }
    // Typed keys are not sent anywhere; Escape and the like reach the screen.
    event->ignore();
}

void TerminalView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mousePressEvent(event);
        return;
    }
    setFocus(Qt::MouseFocusReason);
    // A press starts a new, empty selection at the pointer and records the current switch count,
    // so only a later screen switch clears it.
    m_anchor = m_extent = posAt(event->position().toPoint());
    m_selecting = true;
    m_hasSelection = true;
    m_screenSwitches = m_emulator->screenSwitches();
    viewport()->update();
}

// Past an edge, each move event scrolls by one line, so the drag extends only while the mouse
// keeps moving.
void TerminalView::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_selecting)
        return;
    const QPoint point = event->position().toPoint();
    // Dragging past an edge scrolls.
    if (point.y() < 0)
        verticalScrollBar()->setValue(verticalScrollBar()->value() - 1);
    else if (point.y() > viewport()->height())
        verticalScrollBar()->setValue(verticalScrollBar()->value() + 1);
    m_extent = posAt(point);
    viewport()->update();
}

void TerminalView::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && m_selecting) {
        m_selecting = false;
        m_extent = posAt(event->position().toPoint());
        // On systems with a primary selection, a non-empty selection is put there on release; a
        // click without a drag leaves no selection.
        const QString text = selectedText();
        if (m_anchor == m_extent)
            m_hasSelection = false;
        else if (QClipboard *cb = QApplication::clipboard(); cb->supportsSelection() && !text.isEmpty())
            cb->setText(text, QClipboard::Selection);
        viewport()->update();
    }
}

void TerminalView::mouseDoubleClickEvent(QMouseEvent *event)
{
    // A double click selects the word under the pointer.
    const QPoint point = event->position().toPoint();
    const int row = std::clamp(int(point.y() / m_cell.height()), 0, std::max(0, m_emulator->rows() - 1));
    const int index = std::min(topLine() + row, std::max(0, m_emulator->lineCount() - 1));
    const int column = std::clamp(int(std::lround(point.x() / m_cell.width())), 0, m_emulator->columns());
    const QString text = m_emulator->text(index, 0, -1);
    // A column past the trimmed text starts at its end, which takes the last word. Example: text
    // "ls -la" and column 4 go back to 3 and forward to 6, selecting "-la".
    int from = std::min(column, int(text.size()));
    int to = from;
    auto isWord = [](QChar c) { return !c.isSpace(); };
    while (from > 0 && from - 1 < text.size() && isWord(text.at(from - 1)))
        --from;
    while (to < text.size() && isWord(text.at(to)))
        ++to;
    m_anchor = m_emulator->positionAt(index, from);
    m_extent = m_emulator->positionAt(index, to);
    m_hasSelection = to > from;
    m_screenSwitches = m_emulator->screenSwitches();
    m_selecting = false;
    viewport()->update();
}

// The copy entry is enabled only if there is a selection when the menu opens.
void TerminalView::contextMenuEvent(QContextMenuEvent *event)
{
    // Not exec(): a view that goes while its own loop runs would take the
    // menu with it under the caller's feet.
    ui::openMenu(this,
                 {{QStringLiteral("Kopieren"), [this] { copy(); }, hasSelection()},
                  {QStringLiteral("Alles auswählen"), [this] { selectAll(); }}},
                 event->globalPos(), QStringLiteral("terminalMenu"));
}
