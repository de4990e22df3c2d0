#pragma once
// Text from outside (the server, a push message) is shown as the characters
// it is, never as markup, and never turned around by its own controls.
//
// - Every label shows plain text: the application style makes a label that
//   kept the default format (Qt::AutoText, which renders anything that looks
//   like HTML) plain when it polishes it, tool tips included. A label that
//   shows the app's own fixed markup says so with setTextFormat(Qt::RichText).
// - shownText() drops the bidi override, embedding and isolate controls, so a
//   value cannot reverse itself or the text after it ("\u202Eed.knab" shows
//   as "ed.knab", not as "bank.de"). The characters stay in the order they
//   were sent; the ordinary bidi rules still lay out Arabic or Hebrew.
// - oneLineText() is that for a place of one line: line breaks and tabs show
//   as spaces.

#include <QString>

class QWidget;

namespace ui {

QString shownText(const QString &text);
QString oneLineText(const QString &text);
// Line breaks (a CR LF pair as one) and tabs as spaces, nothing else
// changed: what a one-line field takes in from a paste.
QString breaksAsSpaces(const QString &text);
bool hasBreaks(const QString &text);

// The label rule, for the application style's polish().
void keepPlainText(QWidget *widget);

} // namespace ui
