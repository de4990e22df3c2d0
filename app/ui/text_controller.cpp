/*
 * Binds a line edit and a TextController both ways, first loading the controller's text into the
 * edit.
 */
#include "ui/text_controller.h"

#include <QLineEdit>

namespace ui {

void bindText(QLineEdit *edit, TextController *controller)
{
    if (!controller)
        return;
    edit->setText(controller->text());
    QObject::connect(edit, &QLineEdit::textChanged, controller, &TextController::setText);
    QObject::connect(controller, &TextController::textChanged, edit, [edit](const QString &text) {
        // Skips text the edit itself just sent, so its cursor is not reset.
        if (edit->text() != text)
            edit->setText(text);
    });
}

} // namespace ui
