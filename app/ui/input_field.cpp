#include "ui/input_field.h"

#include "theme/app_theme.h"
#include "ui/clock.h"

#include <QPainter>
#include <QToolButton>

namespace ui {

InputField::InputField(const QString &label, QWidget *parent) : QLineEdit(parent), m_label(label)
{
    setObjectName(QStringLiteral("inputField"));
    if (!m_label.isEmpty())
        setTextMargins(0, 14, 0, 0);
    m_anim.setEasingCurve(QEasingCurve::OutCubic);
    connect(&m_anim, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_float = v.toReal();
        update();
    });
    connect(this, &QLineEdit::textChanged, this, [this] { updateFloat(); });
    m_float = isLabelFloating() ? 1 : 0;
}

void InputField::setLabel(const QString &label)
{
    m_label = label;
    setTextMargins(0, label.isEmpty() ? 0 : 14, 0, 0);
    updateGeometry();
    update();
}

void InputField::setHint(const QString &hint)
{
    m_hint = hint;
    if (m_label.isEmpty() || hasFocus())
        setPlaceholderText(hint);
}

void InputField::setError(bool error)
{
    m_error = error;
    setProperty("error", error);
    theme::repolish(this);
}

bool InputField::isLabelFloating() const
{
    return hasFocus() || !text().isEmpty();
}

QSize InputField::sizeHint() const
{
    if (m_label.isEmpty())
        return QLineEdit::sizeHint();
    return QLineEdit::sizeHint().expandedTo(QSize(120, 56));
}

QSize InputField::minimumSizeHint() const
{
    if (m_label.isEmpty())
        return QLineEdit::minimumSizeHint();
    return QLineEdit::minimumSizeHint().expandedTo(QSize(60, 56));
}

void InputField::updateFloat()
{
    const qreal target = isLabelFloating() ? 1.0 : 0.0;
    if (qFuzzyCompare(m_float + 1, target + 1) && m_anim.state() != QAbstractAnimation::Running)
        return;
    m_anim.stop();
    if (!isVisible() || clock::scaled(150) == 0) {
        m_float = target;
        update();
        return;
    }
    m_anim.setDuration(clock::scaled(150));
    m_anim.setStartValue(m_float);
    m_anim.setEndValue(target);
    m_anim.start();
}

void InputField::focusInEvent(QFocusEvent *event)
{
    QLineEdit::focusInEvent(event);
    if (!m_label.isEmpty()) // the hint would cover the label at rest
        setPlaceholderText(m_hint);
    updateFloat();
}

void InputField::focusOutEvent(QFocusEvent *event)
{
    QLineEdit::focusOutEvent(event);
    if (!m_label.isEmpty())
        setPlaceholderText(QString());
    updateFloat();
}

bool InputField::event(QEvent *event)
{
    // Its buttons' rings reach beyond them: the field repaints when they
    // take or lose the focus.
    if (event->type() == QEvent::ChildPolished) {
        auto *child = static_cast<QChildEvent *>(event)->child();
        if (qobject_cast<QToolButton *>(child)) {
            child->removeEventFilter(this);
            child->installEventFilter(this);
        }
    }
    return QLineEdit::event(event);
}

bool InputField::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)
        update();
    return QLineEdit::eventFilter(watched, event);
}

void InputField::paintEvent(QPaintEvent *event)
{
    QLineEdit::paintEvent(event);
    QPainter p(this);
    // A button in the field (the eye) paints only its icon: its focus ring
    // is drawn here, under it.
    for (const QToolButton *button : findChildren<QToolButton *>(Qt::FindDirectChildrenOnly)) {
        if (!button->isVisible() || !button->hasFocus())
            continue;
        p.save();
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(theme::kAccent, 2));
        p.setBrush(Qt::NoBrush);
        const QRectF r = QRectF(button->geometry()).adjusted(1, 1, -1, -1);
        const qreal d = qMin(qMax(r.width(), r.height()) + 8, qreal(height() - 6));
        QRectF ring(0, 0, d, d);
        ring.moveCenter(r.center());
        p.drawEllipse(ring);
        p.restore();
    }
    if (m_label.isEmpty())
        return;
    p.setRenderHint(QPainter::TextAntialiasing);
    const int restSize = 15, floatSize = 12;
    QFont f = theme::font(theme::kBodyFamily, m_float > 0.5 ? 600 : 400,
                          int(restSize + (floatSize - restSize) * m_float));
    p.setFont(f);
    QColor c = theme::white(0.54);
    if (!isEnabled())
        c = theme::white(0.38);
    else if (m_error)
        c = theme::kRed;
    else if (hasFocus())
        c = theme::kAccent;
    p.setPen(c);
    const QFontMetrics fm(f);
    const qreal restY = (height() - fm.height()) / 2.0;
    const qreal floatY = 8;
    const qreal y = restY + (floatY - restY) * m_float;
    p.drawText(QRectF(14, y, width() - 28, fm.height()), Qt::AlignLeft | Qt::AlignVCenter,
               fm.elidedText(m_label, Qt::ElideRight, width() - 28));
}

} // namespace ui
