/*
 * A plain-text reply box whose height follows its wrapped line count, clamped between one and four
 * lines, and which turns a plain Return press into sendRequested. updateHeight runs on
 * construction, on every text change and after every resize, because a new width can rewrap the
 * text. heightFor turns a line count into pixels, and both size hints report that fixed height.
 */
#include "screens/dashboard/staff/components/reply_edit.h"

#include <QKeyEvent>
#include <QTextBlock>
#include <QTextLayout>

namespace {
constexpr int kMinLines = 1;
constexpr int kMaxLines = 4;
} // namespace

ReplyEdit::ReplyEdit(QWidget *parent) : QPlainTextEdit(parent)
{
    setTabChangesFocus(true);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(this, &QPlainTextEdit::textChanged, this, &ReplyEdit::updateHeight);
    updateHeight();
}

// Example: 3 lines at 17 px spacing, document margin 4, no content margins and frame width 1 give
// 51 + 8 + 0 + 2 + 2 = 62 px.
int ReplyEdit::heightFor(int lines) const
{
    const QMargins m = contentsMargins();
    return lines * fontMetrics().lineSpacing() + int(2 * document()->documentMargin()) + m.top() + m.bottom()
         + 2 * frameWidth() + 2;
}

void ReplyEdit::updateHeight()
{
    int lines = 0;
    // A block with no layout yet, or with no laid-out lines, still counts as one line.
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        const QTextLayout *layout = block.layout();
        lines += layout && layout->lineCount() > 0 ? layout->lineCount() : 1;
    }
    const int height = heightFor(qBound(kMinLines, lines, kMaxLines));
    // setFixedHeight pins both the minimum and the maximum, so it runs only when either differs
    // from the target.
    if (height != this->height() || minimumHeight() != height)
        setFixedHeight(height);
    // Six lines, for example, keep the four-line height and bring up the scroll bar.
    setVerticalScrollBarPolicy(lines > kMaxLines ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
}

QSize ReplyEdit::sizeHint() const
{
    return {QPlainTextEdit::sizeHint().width(), height()};
}

QSize ReplyEdit::minimumSizeHint() const
{
    return {QPlainTextEdit::minimumSizeHint().width(), heightFor(kMinLines)};
}

void ReplyEdit::keyPressEvent(QKeyEvent *event)
{
    // Only the main keyboard's Return; the keypad's Enter is Qt::Key_Enter.
    if (event->key() == Qt::Key_Return && !(event->modifiers() & Qt::ShiftModifier)) {
        // A held Return goes to the base class and inserts line breaks, so only the first press
        // sends.
        if (!event->isAutoRepeat())
            emit sendRequested();
        else
            QPlainTextEdit::keyPressEvent(event);
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

void ReplyEdit::resizeEvent(QResizeEvent *event)
{
    QPlainTextEdit::resizeEvent(event);
    updateHeight();
}
