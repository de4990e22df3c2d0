#include "widget/text_field_widget.h"

#include "theme/app_theme.h"
#include "ui/input_field.h"
#include "ui/text_controller.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QVBoxLayout>


TextFieldWidget::TextFieldWidget(ui::TextController *controller, const QString &label, const Options &options,
                                 QWidget *parent)
    : QWidget(parent), m_controller(controller), m_options(options)
{
    setObjectName(QStringLiteral("textFieldWidget"));
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(8);
    m_label = new QLabel(label);
    m_label->setObjectName(QStringLiteral("textFieldLabel"));
    m_label->setWordWrap(true); // a long label must not widen the form past a narrow window
    m_label->setFont(theme::font(theme::kBodyFamily, 700, 16));
    col->addWidget(m_label);
    m_field = new ui::InputField;
    m_field->setObjectName(QStringLiteral("textField"));
    if (m_options.maxLength) {
        // The limit holds for typing only: a longer text put in from outside
        // (a stored value) shows and stays whole until the user shortens it.
        const int limit = qMax(0, *m_options.maxLength);
        auto fit = [field = m_field, limit](const QString &text) { field->setMaxLength(qMax(limit, int(text.size()))); };
        fit(m_controller ? m_controller->text() : QString());
        // Connected before the binding below, so it widens before the text arrives.
        if (m_controller)
            connect(m_controller, &ui::TextController::textChanged, m_field, fit);
        connect(m_field, &QLineEdit::textEdited, m_field, fit);
    }
    m_field->setReadOnly(m_options.readOnly);
    // Capitalisation is a hint for input methods; typed keys are kept as typed.
    switch (m_options.textCapitalization) {
    case TextCapitalization::None: m_field->setInputMethodHints(Qt::ImhNoAutoUppercase); break;
    case TextCapitalization::Characters: m_field->setInputMethodHints(Qt::ImhPreferUppercase); break;
    default: break;
    }
    ui::bindText(m_field, m_controller);
    if (m_options.readOnly && m_options.onTap) {
        m_field->setCursor(Qt::PointingHandCursor);
        m_field->installEventFilter(this);
    }
    col->addWidget(m_field);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

bool TextFieldWidget::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_field && m_options.readOnly && m_options.onTap) {
        if (event->type() == QEvent::MouseButtonRelease) {
            auto *e = static_cast<QMouseEvent *>(event);
            if (e->button() == Qt::LeftButton && m_field->rect().contains(e->position().toPoint()))
                m_options.onTap();
        } else if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            if (key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter) {
                m_options.onTap();
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}
