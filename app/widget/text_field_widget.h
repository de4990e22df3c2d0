/*
 * Declares a form field bound to a ui::TextController, with options for a typing length limit, a
 * capitalisation hint for input methods and a tap action while read-only.
 */
#pragma once

#include "ui/text_controller.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;

namespace ui {
class InputField;
}


// Only None and Characters set input method hints; Words and Sentences leave the field's hints as
// they are.
enum class TextCapitalization { None, Words, Sentences, Characters };

// A bold label (16, 700) and, 8 below it, a one-line field editing the
// controller; no counter, no validation.
class TextFieldWidget : public QWidget {
    Q_OBJECT
public:
    struct Options {
        int maxLines = 1;
        // Empty means no limit; the limit widens to the length of longer text set from the
        // controller.
        std::optional<int> maxLength;
        TextCapitalization textCapitalization = TextCapitalization::None;
        bool readOnly = false;
        std::function<void()> onTap; // runs on a tap while readOnly
    };

    TextFieldWidget(ui::TextController *controller, const QString &label, const Options &options,
                    QWidget *parent = nullptr);
    // Default Options: editable, no length limit, no tap action.
    TextFieldWidget(ui::TextController *controller, const QString &label, QWidget *parent = nullptr)
        : TextFieldWidget(controller, label, Options(), parent)
    {
    }

    ui::InputField *field() const { return m_field; }
    QLabel *labelWidget() const { return m_label; }
    ui::TextController *controller() const { return m_controller; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    ui::TextController *m_controller;
    Options m_options;
    QLabel *m_label;
    ui::InputField *m_field;
};
