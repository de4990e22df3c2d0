/*
 * A line edit with a floating label and single-line input. The label moves between resting
 * mid-field and floating at the top as focus and text change. m_float, from 0 to 1, drives its
 * size, weight and position in paintEvent. Paste keys, middle-click selection, the context menu's
 * paste, drops and input-method commits all turn line breaks into spaces unless m_keepsBreaks is
 * set. The field paints the focus rings of its tool buttons itself and repaints when their focus
 * changes.
 */
#include "ui/input_field.h"

#include "theme/app_theme.h"
#include "ui/clock.h"
#include "ui/plain_text.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QToolButton>

namespace ui {

namespace {

// The standard menu's paste entry; Qt gives it no name, only its text.
QAction *pasteAction(const QMenu *menu)
{
    // The entry's text may be followed by a tab and its shortcut, so both forms are matched.
    const QString paste = QCoreApplication::translate("QLineEdit", "&Paste");
    for (QAction *action : menu->actions())
        if (action->text() == paste || action->text().startsWith(paste + QLatin1Char('\t')))
            return action;
    return nullptr;
}

} // namespace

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
    // The starting state is set directly, without animating.
    m_float = isLabelFloating() ? 1 : 0;
}

void InputField::setLabel(const QString &label)
{
    m_label = label;
    // Clearing the label removes the top margin again.
    setTextMargins(0, label.isEmpty() ? 0 : 14, 0, 0);
    updateGeometry();
    update();
}

void InputField::setHint(const QString &hint)
{
    m_hint = hint;
    // With a label, the hint shows only while the field has focus, because at rest it would cover
    // the label.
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
    // Comparing with 1 added avoids qFuzzyCompare's failure near zero. Nothing is done when the
    // label is already at its target and not moving.
    if (qFuzzyCompare(m_float + 1, target + 1) && m_anim.state() != QAbstractAnimation::Running)
        return;
    m_anim.stop();
    // A hidden field, or animations scaled down to zero, jumps straight to the target.
    if (!isVisible() || clock::scaled(150) == 0) {
        m_float = target;
        update();
        return;
    }
    m_anim.setDuration(clock::scaled(150));
    // Starting from the current value lets a reversal in mid-movement continue from where the
    // label is.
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
        // Only tool buttons are watched, since their focus rings are drawn by this field.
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
        // The ring spans the button's larger side plus 8, capped at the field height minus 6. For
        // example, a 24 px button gives a 22 px rect and a 30 px ring in a 56 px field.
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
    // The size goes from 15 to 12 with m_float, and the weight switches halfway; at 0.5 the size
    // is 13 and the weight 400.
    QFont f = theme::font(theme::kBodyFamily, m_float > 0.5 ? 600 : 400,
                          int(restSize + (floatSize - restSize) * m_float));
    p.setFont(f);
    // Colour precedence: disabled, then error, then focus, then the plain resting colour.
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
    // For example, a 56 px field with 18 px text rests at y 19 and floats at y 8.
    const qreal y = restY + (floatY - restY) * m_float;
    p.drawText(QRectF(14, y, width() - 28, fm.height()), Qt::AlignLeft | Qt::AlignVCenter,
               fm.elidedText(oneLineText(m_label), Qt::ElideRight, width() - 28));
}

bool InputField::pasteOneLine(QClipboard::Mode mode)
{
    const QClipboard *clipboard = QGuiApplication::clipboard();
    // Returning false leaves the default paste to run: breaks are kept, the field is read-only,
    // there is no clipboard, or the text has no breaks.
    if (m_keepsBreaks || isReadOnly() || !clipboard)
        return false;
    const QString text = clipboard->text(mode);
    if (!hasBreaks(text))
        return false;
    insert(breaksAsSpaces(text));
    return true;
}

void InputField::keyPressEvent(QKeyEvent *event)
{
    // A paste whose text has breaks is inserted with spaces in their place; any other key goes to
    // QLineEdit.
    if (event->matches(QKeySequence::Paste) && pasteOneLine(QClipboard::Clipboard)) {
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void InputField::mouseReleaseEvent(QMouseEvent *event)
{
    // Where the desktop has a selection, the middle button pastes it at the
    // place its press put the cursor.
    const QClipboard *clipboard = QGuiApplication::clipboard();
    if (event->button() == Qt::MiddleButton && clipboard && clipboard->supportsSelection()) {
        const QString text = clipboard->text(QClipboard::Selection);
        if (!m_keepsBreaks && !isReadOnly() && hasBreaks(text)) {
            // Clearing the selection makes the text go in at the cursor instead of replacing the
            // selected text.
            deselect();
            insert(breaksAsSpaces(text));
            event->accept();
            return;
        }
    }
    QLineEdit::mouseReleaseEvent(event);
}

void InputField::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu *menu = createStandardContextMenu();
    if (!menu)
        return;
    if (QAction *paste = pasteAction(menu)) {
        // The default paste handling is removed and replaced by one that removes breaks first,
        // falling back to the plain paste.
        disconnect(paste, &QAction::triggered, nullptr, nullptr);
        connect(paste, &QAction::triggered, this, [this] {
            if (!pasteOneLine(QClipboard::Clipboard))
                QLineEdit::paste();
        });
    }
    // The menu deletes itself once it closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

void InputField::dropEvent(QDropEvent *event)
{
    const QMimeData *mime = event->mimeData();
    if (m_keepsBreaks || !mime || !mime->hasText() || !hasBreaks(mime->text())) {
        QLineEdit::dropEvent(event);
        return;
    }
    QMimeData line;
    line.setText(breaksAsSpaces(mime->text()));
    // A copy of the drop carries the cleaned text; its action and acceptance are passed back to
    // the original event.
    QDropEvent copy(event->position(), event->possibleActions(), &line, event->buttons(), event->modifiers(),
                    event->type());
    copy.setDropAction(event->dropAction());
    QLineEdit::dropEvent(&copy);
    event->setDropAction(copy.dropAction());
    event->setAccepted(copy.isAccepted());
}

void InputField::inputMethodEvent(QInputMethodEvent *event)
{
    if (m_keepsBreaks || !hasBreaks(event->commitString())) {
        QLineEdit::inputMethodEvent(event);
        return;
    }
    // The preedit text is kept; only the committed text has its breaks replaced.
    QInputMethodEvent line(event->preeditString(), event->attributes());
    line.setCommitString(breaksAsSpaces(event->commitString()), event->replacementStart(), event->replacementLength());
    QLineEdit::inputMethodEvent(&line);
    event->setAccepted(line.isAccepted());
}

} // namespace ui
