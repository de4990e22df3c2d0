/*
 * A plain-text input that sizes itself to its wrapped line count between the bounds given at
 * construction, and emits submitRequested on Ctrl with Return or Enter instead of inserting text.
 * updateHeight runs on construction, on each text change and after each resize, since a new width
 * can change the wrapping. heightFor turns a line count into pixels, and the size hints report the
 * fixed height.
 */
#include "screens/dashboard/tickets/components/growing_text_edit.h"

#include <QKeyEvent>
#include <QTextBlock>
#include <QTextLayout>

GrowingTextEdit::GrowingTextEdit(int minLines, int maxLines, QWidget *parent)
    : QPlainTextEdit(parent), m_minLines(minLines), m_maxLines(maxLines)
{
    setTabChangesFocus(true);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(this, &QPlainTextEdit::textChanged, this, &GrowingTextEdit::updateHeight);
    updateHeight();
}

// Pixels for a number of lines: line spacing times lines, plus the document margin on both sides,
// the content margins, both frame edges and 2 px.
int GrowingTextEdit::heightFor(int lines) const
{
    const QMargins m = contentsMargins();
    const int frame = 2 * frameWidth();
    return lines * fontMetrics().lineSpacing() + int(2 * document()->documentMargin()) + m.top() + m.bottom()
         + frame + 2;
}

void GrowingTextEdit::updateHeight()
{
    // Visual lines, wrapped lines included.
    int lines = 0;
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        const QTextLayout *layout = block.layout();
        lines += layout && layout->lineCount() > 0 ? layout->lineCount() : 1;
    }
    // With bounds 4 and 8, two lines still get the height of 4, while ten lines get the height of
    // 8 and a scroll bar.
    const int shown = qBound(m_minLines, lines, m_maxLines);
    const int height = heightFor(shown);
    if (height != this->height() || minimumHeight() != height)
        setFixedHeight(height);
    setVerticalScrollBarPolicy(lines > m_maxLines ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
}

QSize GrowingTextEdit::sizeHint() const
{
    return {QPlainTextEdit::sizeHint().width(), height()};
}

QSize GrowingTextEdit::minimumSizeHint() const
{
    return {QPlainTextEdit::minimumSizeHint().width(), heightFor(m_minLines)};
}

void GrowingTextEdit::keyPressEvent(QKeyEvent *event)
{
    // The check is only that Ctrl is held, so Ctrl+Shift+Return also submits.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        && (event->modifiers() & Qt::ControlModifier)) {
        emit submitRequested();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

void GrowingTextEdit::resizeEvent(QResizeEvent *event)
{
    QPlainTextEdit::resizeEvent(event);
    // The base class resizes first; the new width can change how many lines wrap.
    updateHeight();
}
