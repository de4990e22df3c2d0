/*
 * Implements the plain-text helpers. The bidi embedding, override and isolate controls are
 * filtered out, and every line-break character, including NEL and the Unicode line and paragraph
 * separators, becomes a single space. Labels still on AutoText are switched to PlainText.
 */
#include "ui/plain_text.h"

#include <QLabel>

namespace ui {

namespace {

bool isBidiControl(char16_t u)
{
    // The embedding and override controls LRE to RLO, and the isolates LRI to PDI.
    return (u >= 0x202A && u <= 0x202E) || (u >= 0x2066 && u <= 0x2069);
}

bool isBreak(char16_t u)
{
    return u == u'\n' || u == u'\r' || u == u'\t' || u == u'\v' || u == u'\f' || u == 0x0085 || u == 0x2028
           || u == 0x2029;
}

} // namespace

QString shownText(const QString &text)
{
    // Fast path: it scans for the first control and returns the input unchanged when there is
    // none; otherwise it copies the clean prefix once and then filters the rest.
    qsizetype i = 0;
    while (i < text.size() && !isBidiControl(text.at(i).unicode()))
        ++i;
    if (i == text.size())
        return text;
    QString out = text.left(i);
    out.reserve(text.size());
    for (; i < text.size(); ++i)
        if (!isBidiControl(text.at(i).unicode()))
            out += text.at(i);
    return out;
}

bool hasBreaks(const QString &text)
{
    for (const QChar c : text)
        if (isBreak(c.unicode()))
            return true;
    return false;
}

QString breaksAsSpaces(const QString &text)
{
    if (!hasBreaks(text))
        return text;
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text.at(i).unicode();
        if (!isBreak(u)) {
            out += text.at(i);
            continue;
        }
        out += QLatin1Char(' ');
        // A CR LF pair becomes one space, so "a\r\nb" gives "a b", while "a\n\rb" gives "a  b"
        // with two spaces.
        if (u == u'\r' && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n'))
            ++i;
    }
    return out;
}

QString oneLineText(const QString &text)
{
    return breaksAsSpaces(shownText(text));
}

void keepPlainText(QWidget *widget)
{
    // Only the default: a label that asked for rich text keeps it.
    if (auto *label = qobject_cast<QLabel *>(widget); label && label->textFormat() == Qt::AutoText)
        label->setTextFormat(Qt::PlainText);
}

} // namespace ui
