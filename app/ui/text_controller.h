#pragma once
// The text of an input, owned by the screen, apart from the field showing it.

#include <QObject>
#include <QString>

class QLineEdit;

namespace ui {

// The text of an input, owned by the screen; fields bound to it follow it
// and write into it.
class TextController : public QObject {
    Q_OBJECT
public:
    explicit TextController(const QString &text = {}, QObject *parent = nullptr) : QObject(parent), m_text(text) {}
    QString text() const { return m_text; }
    void setText(const QString &text)
    {
        if (text == m_text)
            return;
        m_text = text;
        emit textChanged(m_text);
    }
    void clear() { setText(QString()); }

signals:
    void textChanged(const QString &text);

private:
    QString m_text;
};

// Binds a line edit to a controller, both ways.
void bindText(QLineEdit *edit, TextController *controller);

} // namespace ui
