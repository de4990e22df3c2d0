#pragma once

#include <QObject>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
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

enum class TextCapitalization { None, Words, Sentences, Characters };

// A bold label (16, 700) and, 8 below it, a one-line field editing the
// controller; no counter, no validation.
class TextFieldWidget : public QWidget {
    Q_OBJECT
public:
    struct Options {
        int maxLines = 1;
        std::optional<int> maxLength;
        TextCapitalization textCapitalization = TextCapitalization::None;
        bool readOnly = false;
        std::function<void()> onTap; // runs on a tap while readOnly
    };

    TextFieldWidget(ui::TextController *controller, const QString &label, const Options &options,
                    QWidget *parent = nullptr);
    TextFieldWidget(ui::TextController *controller, const QString &label, QWidget *parent = nullptr)
        : TextFieldWidget(controller, label, Options(), parent)
    {
    }

    QLineEdit *field() const { return m_field; }
    QLabel *labelWidget() const { return m_label; }
    ui::TextController *controller() const { return m_controller; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    ui::TextController *m_controller;
    Options m_options;
    QLabel *m_label;
    QLineEdit *m_field;
};
