/*
 * A plain-text edit whose fixed height follows the number of visual lines. Wrapped lines count,
 * and the total is clamped between the minimum and maximum line counts. The height is recomputed
 * when the text changes, when the width changes (which rewraps lines), on font or style changes
 * and on show. Past the maximum the edit keeps its height and shows a scroll bar. Return or Enter
 * either inserts a line break or emits submitRequested, depending on the Enter mode.
 */
#include "screens/dashboard/components/growing_text_edit.h"

#include <QEvent>
#include <QKeyEvent>
#include <QTextBlock>
#include <QTextLayout>

#include <cmath>

GrowingTextEdit::GrowingTextEdit(int minLines, int maxLines, Enter enter, QWidget *parent)
    : QPlainTextEdit(parent), m_minLines(minLines), m_maxLines(maxLines), m_enter(enter)
{
    setTabChangesFocus(true);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(this, &QPlainTextEdit::textChanged, this, &GrowingTextEdit::updateHeight);
    updateHeight();
}

// Example: 3 lines at a line spacing of 18 with a document margin of 4 give 54 + 8, plus the top
// and bottom contents and viewport margins.
int GrowingTextEdit::heightFor(int lines) const
{
    // The contents margins already hold the frame (border and padding).
    const QMargins m = contentsMargins();
    const QMargins v = viewportMargins();
    return lines * fontMetrics().lineSpacing() + int(std::ceil(2 * document()->documentMargin())) + m.top()
         + m.bottom() + v.top() + v.bottom();
}

void GrowingTextEdit::updateHeight()
{
    // Visual lines, wrapped lines included.
    int lines = 0;
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        const QTextLayout *layout = block.layout();
        // A block with no layout yet, or with no laid-out lines, counts as one line, so an empty
        // document counts as 1.
        lines += layout && layout->lineCount() > 0 ? layout->lineCount() : 1;
    }
    // qBound assumes that m_minLines is not greater than m_maxLines.
    const int height = heightFor(qBound(m_minLines, lines, m_maxLines));
    // The height is fixed again only when the current height or the minimum height differs from
    // the target; when both already match, the call is skipped.
    if (height != this->height() || minimumHeight() != height)
        setFixedHeight(height);
    // At or below the maximum, every line fits, so the scroll bar stays off.
    setVerticalScrollBarPolicy(lines > m_maxLines ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
}

QSize GrowingTextEdit::sizeHint() const
{
    // Reports the height that updateHeight has fixed, so layouts don't ask for a different one.
    return {QPlainTextEdit::sizeHint().width(), height()};
}

QSize GrowingTextEdit::minimumSizeHint() const
{
    return {QPlainTextEdit::minimumSizeHint().width(), heightFor(m_minLines)};
}

void GrowingTextEdit::keyPressEvent(QKeyEvent *event)
{
    const bool returnKey = event->key() == Qt::Key_Return;
    // In Sends mode, Shift+Return, a held Return and the keypad's Enter all fall through to the
    // base class, which inserts a line break.
    if (m_enter == Enter::Sends) {
        // Only the main keyboard's Return; the keypad's Enter is Qt::Key_Enter.
        if (returnKey && !(event->modifiers() & Qt::ShiftModifier) && !event->isAutoRepeat()) {
            emit submitRequested();
            return;
        }
    } else if ((returnKey || event->key() == Qt::Key_Enter) && (event->modifiers() & Qt::ControlModifier)) {
        emit submitRequested();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

void GrowingTextEdit::resizeEvent(QResizeEvent *event)
{
    QPlainTextEdit::resizeEvent(event);
    // A new width rewraps the text and changes the number of visual lines.
    updateHeight();
}

void GrowingTextEdit::changeEvent(QEvent *event)
{
    QPlainTextEdit::changeEvent(event);
    // The style sheet brings its font and padding only when the input is polished.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        updateHeight();
}

void GrowingTextEdit::showEvent(QShowEvent *event)
{
    QPlainTextEdit::showEvent(event);
    updateHeight();
}
