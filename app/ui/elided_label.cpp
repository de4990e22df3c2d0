/*
 * Draws a text on up to m_maxLines lines and ends the last one with an ellipsis when the text does
 * not fit. The constructor and setText store the text already passed through shown(), so m_text is
 * exactly what gets drawn. layoutLines recomputes the lines for a given width on each call.
 * Painting, heightForWidth, isElided and visibleLines all use it, so what they report matches what
 * is drawn.
 */
#include "ui/elided_label.h"

#include "ui/plain_text.h"

#include <QEvent>
#include <QPainter>
#include <QTextLayout>

namespace ui {

ElidedLabel::ElidedLabel(const QString &text, int maxLines, QWidget *parent)
    : QWidget(parent), m_maxLines(qMax(1, maxLines)), m_color(Qt::white)
{
    m_text = shown(text);
    // Mouse events pass through to the widget underneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Only a multi-line label asks its layout for a height that depends on its width.
    policy.setHeightForWidth(m_maxLines > 1);
    setSizePolicy(policy);
}

QString ElidedLabel::shown(const QString &text) const
{
    return m_maxLines == 1 ? oneLineText(text) : shownText(text);
}

void ElidedLabel::setText(const QString &text)
{
    m_text = shown(text);
    updateGeometry();
    update();
}

void ElidedLabel::setColor(const QColor &color)
{
    m_color = color;
    update();
}

void ElidedLabel::setAlignment(Qt::Alignment alignment)
{
    m_alignment = alignment;
    update();
}

QStringList ElidedLabel::layoutLines(int width, bool *elided) const
{
    QStringList lines;
    bool cut = false;
    const QFontMetrics fm(font());
    if (m_maxLines == 1) {
        const QString shown = fm.elidedText(m_text, Qt::ElideRight, width);
        cut = shown != m_text;
        lines << shown;
    } else {
        QTextLayout layout(m_text, font());
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        while (true) {
            QTextLine line = layout.createLine();
            if (!line.isValid())
                break;
            line.setLineWidth(width);
            // When the next line is the last one allowed, all remaining text goes on it with
            // breaks turned into spaces, cut at the right, and the loop stops. For example, with
            // maxLines 3 this happens once two lines are kept.
            if (lines.size() == m_maxLines - 1) {
                const QString rest = m_text.mid(line.textStart()).replace(QLatin1Char('\n'), QLatin1Char(' '));
                const QString shown = fm.elidedText(rest, Qt::ElideRight, width);
                cut = shown != rest;
                lines << shown;
                break;
            }
            // Trimming drops the spaces left at the wrap points.
            lines << m_text.mid(line.textStart(), line.textLength()).trimmed();
        }
        layout.endLayout();
    }
    if (elided)
        *elided = cut;
    return lines;
}

bool ElidedLabel::isElided() const
{
    bool cut = false;
    layoutLines(width(), &cut);
    return cut;
}

QStringList ElidedLabel::visibleLines() const
{
    return layoutLines(width(), nullptr);
}

QSize ElidedLabel::sizeHint() const
{
    const QFontMetrics fm(font());
    const int w = fm.horizontalAdvance(m_text) + 2;
    // A multi-line label asks for at most 240 px of width and the height its lines take at that
    // width. For example, a 400 px text with maxLines 2 gives a hint 240 wide and two lines high.
    return {m_maxLines > 1 ? qMin(w, 240) : w, m_maxLines > 1 ? heightForWidth(qMin(w, 240)) : fm.height()};
}

QSize ElidedLabel::minimumSizeHint() const
{
    const QFontMetrics fm(font());
    return {fm.horizontalAdvance(QStringLiteral("…")) + 2, fm.height()};
}

int ElidedLabel::heightForWidth(int width) const
{
    const QFontMetrics fm(font());
    // Even an empty text reserves the height of one line.
    const int n = qMax<qsizetype>(1, layoutLines(width, nullptr).size());
    return int(n * fm.height());
}

void ElidedLabel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setFont(font());
    p.setPen(m_color);
    const QFontMetrics fm(font());
    const QStringList lines = layoutLines(width(), nullptr);
    const int total = int(lines.size()) * fm.height();
    int y = 0;
    // The block of lines is centred vertically; for example, height 50 with two 16 px lines starts
    // at y 9.
    if (m_alignment & Qt::AlignVCenter)
        y = (height() - total) / 2;
    else if (m_alignment & Qt::AlignBottom)
        y = height() - total;
    const Qt::Alignment h = m_alignment & Qt::AlignHorizontal_Mask;
    for (const QString &line : lines) {
        p.drawText(QRect(0, y, width(), fm.height()), int(h | Qt::AlignVCenter), line);
        y += fm.height();
    }
}

void ElidedLabel::changeEvent(QEvent *event)
{
    // A new font changes the metrics, so both the size hints and the drawing must be redone.
    if (event->type() == QEvent::FontChange) {
        updateGeometry();
        update();
    }
    QWidget::changeEvent(event);
}

} // namespace ui
