#include "ui/desktop_input.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QPointer>
#include <QRadioButton>
#include <QScrollArea>
#include <QStyleHints>
#include <QTimer>
#include <QWheelEvent>

namespace ui {

namespace {

struct Lock {
    QPointer<QWidget> control;
    int count = 0;
};

QList<Lock> &locks()
{
    static QList<Lock> list;
    return list;
}

QPointer<QWidget> g_pressed;

bool isEnterKey(int key)
{
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

const char *const kWheelEditsNumbers = "ui_wheelEditsNumbers";

// A control whose value the wheel would change.
QWidget *wheelValueControl(QWidget *w)
{
    for (; w; w = w->parentWidget()) {
        if (qobject_cast<QComboBox *>(w) || qobject_cast<QAbstractSpinBox *>(w))
            return w;
        if (w->isWindow())
            break;
    }
    return nullptr;
}

// Only a picker's number box, focused, takes the wheel; a closed drop-down
// never does (a pick leaves it focused, and the next turn of the wheel over
// it meant the page).
bool wheelChangesValue(const QWidget *control)
{
    if (!qobject_cast<const QAbstractSpinBox *>(control) || !control->hasFocus())
        return false;
    for (const QWidget *p = control; p; p = p->parentWidget()) {
        if (p->property(kWheelEditsNumbers).toBool())
            return true;
        if (p->isWindow())
            break;
    }
    return false;
}

// The part of a pressed widget that takes presses (a button, a row list, a
// tile), not a label inside it.
QWidget *pressableOf(QWidget *w)
{
    for (QWidget *p = w; p; p = p->parentWidget()) {
        if (qobject_cast<QAbstractButton *>(p) || (p->focusPolicy() & Qt::ClickFocus))
            return p;
        if (p->isWindow())
            break;
    }
    return w;
}

bool pressesButton(QObject *receiver)
{
    auto *button = qobject_cast<QAbstractButton *>(receiver);
    return button && !qobject_cast<QCheckBox *>(button) && !qobject_cast<QRadioButton *>(button);
}

// What the user sees as something to press: a button, a row list, a dialog's
// backdrop, or a widget with the pointing hand (tiles, tap areas).
bool takesTaps(QWidget *w)
{
    if (!w)
        return false;
    if (qobject_cast<QAbstractButton *>(w) || w->inherits("ui::RowsView") || w->inherits("ui::detail::ModalLayer"))
        return true;
    return w->testAttribute(Qt::WA_SetCursor) && w->cursor().shape() == Qt::PointingHandCursor;
}

bool lockedAt(const QWidget *w)
{
    for (const Lock &lock : std::as_const(locks()))
        if (lock.control && lock.count > 0 && (lock.control == w || lock.control->isAncestorOf(w)))
            return true;
    return false;
}

// A scroll area shows a stop that Tab moves to within it; one reached from
// outside it (the title bar, the last stop of the window) it leaves where it
// is, out of view, with its ring unseen. A stop partly in view stays as it
// is: a list rings a row the user sees without scrolling.
void bringIntoView(QWidget *w)
{
    if (!w || qobject_cast<QAbstractScrollArea *>(w))
        return;
    // The innermost area first: the outer ones then see where it put the stop.
    for (QWidget *p = w->parentWidget(); p; p = p->parentWidget()) {
        if (auto *area = qobject_cast<QScrollArea *>(p); area && area->widget() && area->widget()->isAncestorOf(w)) {
            const QRect at(w->mapTo(area->viewport(), QPoint(0, 0)), w->size());
            if (!at.intersects(area->viewport()->rect()))
                area->ensureWidgetVisible(w, 16, 16);
        }
        if (p->isWindow())
            break;
    }
}

class DesktopInput : public QObject {
public:
    DesktopInput() : QObject(qApp)
    {
        m_clear.setSingleShot(true);
        m_clear.setInterval(0);
        connect(&m_clear, &QTimer::timeout, this, [] { g_pressed = nullptr; });
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::Polish:
            if (auto *w = qobject_cast<QWidget *>(watched)) {
                // A click or Tab gives these the focus, never the wheel.
                if (wheelValueControl(w) == w && (w->focusPolicy() & Qt::WheelFocus) == Qt::WheelFocus)
                    w->setFocusPolicy(Qt::StrongFocus);
                // A scroll area would be a Tab stop that shows nothing; a
                // click may still take the focus out of a field.
                if (qobject_cast<QScrollArea *>(w) && (w->focusPolicy() & Qt::TabFocus))
                    w->setFocusPolicy(Qt::ClickFocus);
            }
            break;
        case QEvent::Wheel:
            if (auto *control = wheelValueControl(qobject_cast<QWidget *>(watched)); control && !wheelChangesValue(control))
                return scrollAround(control, static_cast<QWheelEvent *>(event));
            break;
        case QEvent::FocusIn:
            if (const auto reason = static_cast<QFocusEvent *>(event)->reason();
                reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason)
                bringIntoView(qobject_cast<QWidget *>(watched));
            break;
        case QEvent::ShortcutOverride:
            // An open list, picker or menu takes Escape; the screen's "back"
            // waits for the next one.
            if (static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape && QApplication::activePopupWidget()) {
                event->accept();
                return true;
            }
            break;
        case QEvent::MouseButtonDblClick:
            if (watched->isWidgetType() && static_cast<QMouseEvent *>(event)->button() == Qt::BackButton)
                return true;
            if (lockedAt(qobject_cast<QWidget *>(watched)))
                return true;
            // The second press of a double click presses nothing again, nor
            // taps beside the dialog the first one opened.
            if (takesTaps(qobject_cast<QWidget *>(watched)))
                return true;
            break;
        case QEvent::MouseButtonPress: {
            auto *w = qobject_cast<QWidget *>(watched);
            if (w && static_cast<QMouseEvent *>(event)->button() == Qt::BackButton) {
                backButton(w);
                return true;
            }
            if (lockedAt(w))
                return true;
            // The window system sends a double click's second press as a
            // press too (the double click event follows it).
            auto *e = static_cast<QMouseEvent *>(event);
            if (e->button() == Qt::LeftButton && isSecondPress(e) && takesTaps(w)) {
                m_swallowRelease = true;
                return true;
            }
            break;
        }
        case QEvent::MouseButtonRelease: {
            auto *e = static_cast<QMouseEvent *>(event);
            if (watched->isWidgetType() && e->button() == Qt::BackButton)
                return true;
            if (e->button() == Qt::LeftButton && m_swallowRelease) {
                m_swallowRelease = false;
                return true;
            }
            if (lockedAt(qobject_cast<QWidget *>(watched)))
                return true;
            if (e->button() == Qt::LeftButton) {
                if (event != m_lastRelease) {
                    m_lastRelease = event;
                    m_releaseTime = e->timestamp();
                    m_releasePos = e->globalPosition().toPoint();
                }
                notePress(watched, event);
            }
            break;
        }
        case QEvent::KeyPress: {
            auto *key = static_cast<QKeyEvent *>(event);
            const bool enter = isEnterKey(key->key());
            if (!enter && key->key() != Qt::Key_Space)
                break;
            if (lockedAt(qobject_cast<QWidget *>(watched)))
                return true;
            notePress(watched, event);
            if (enter && pressesButton(watched) && !(key->modifiers() & ~Qt::KeypadModifier)) {
                auto *button = static_cast<QAbstractButton *>(watched);
                if (!key->isAutoRepeat() && button->isEnabled())
                    button->click();
                return true;
            }
            break;
        }
        case QEvent::KeyRelease: {
            auto *key = static_cast<QKeyEvent *>(event);
            if (key->key() != Qt::Key_Space && !isEnterKey(key->key()))
                break;
            if (lockedAt(qobject_cast<QWidget *>(watched)))
                return true;
            if (key->key() == Qt::Key_Space)
                notePress(watched, event);
            break;
        }
        default:
            break;
        }
        return false;
    }

private:
    // A press soon after a click, where that click was: a double click's.
    // Presses without a time stamp (made up by code) are never one.
    bool isSecondPress(const QMouseEvent *e) const
    {
        if (e->timestamp() == 0 || m_releaseTime == 0 || e->timestamp() < m_releaseTime)
            return false;
        const QStyleHints *hints = QGuiApplication::styleHints();
        const QPoint d = e->globalPosition().toPoint() - m_releasePos;
        return e->timestamp() - m_releaseTime <= quint64(hints->mouseDoubleClickInterval())
            && qAbs(d.x()) <= hints->mouseDoubleClickDistance() && qAbs(d.y()) <= hints->mouseDoubleClickDistance();
    }

    // Only the first receiver counts: the event then travels up to parents.
    void notePress(QObject *watched, QEvent *event)
    {
        auto *w = qobject_cast<QWidget *>(watched);
        if (!w)
            return;
        if (event == m_lastEvent && m_lastReceiver && w->isAncestorOf(m_lastReceiver))
            return;
        m_lastEvent = event;
        m_lastReceiver = w;
        g_pressed = pressableOf(w);
        m_clear.start();
    }

    // The back button is Escape where the keyboard's focus is in the window
    // under the pointer (an open list or menu holds the pointer, so it is
    // that one): the key's own way closes the innermost popup, dialog or
    // drawer first and otherwise goes back, and a screen that refuses Escape
    // refuses the button too.
    static void backButton(QWidget *pressed)
    {
        QWidget *window = pressed->window();
        QPointer<QWidget> target = window->focusWidget() ? window->focusWidget() : window;
        // A popup closed by a press beside it hands the press on to what is
        // under the pointer, which would go back as well.
        QPointer<QWidget> popup = QApplication::activePopupWidget();
        const bool noReplay = popup && popup->testAttribute(Qt::WA_NoMouseReplay);
        if (popup)
            popup->setAttribute(Qt::WA_NoMouseReplay);
        // Sent, not spontaneous: the application tries the shortcuts first,
        // as for a key typed on the keyboard.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &press);
        if (target) {
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier);
            QCoreApplication::sendEvent(target, &release);
        }
        if (popup)
            popup->setAttribute(Qt::WA_NoMouseReplay, noReplay);
    }

    bool scrollAround(QWidget *control, QWheelEvent *event)
    {
        QAbstractScrollArea *area = nullptr;
        for (QWidget *p = control->parentWidget(); p && !area; p = p->parentWidget())
            area = qobject_cast<QAbstractScrollArea *>(p);
        if (area) {
            QWidget *viewport = area->viewport();
            const QPointF global = event->globalPosition();
            QWheelEvent forwarded(viewport->mapFromGlobal(global), global, event->pixelDelta(), event->angleDelta(),
                                  event->buttons(), event->modifiers(), event->phase(), event->inverted(),
                                  event->source());
            QCoreApplication::sendEvent(viewport, &forwarded);
        }
        event->accept();
        return true;
    }

    QTimer m_clear;
    const QEvent *m_lastEvent = nullptr;
    QPointer<QWidget> m_lastReceiver;
    const QEvent *m_lastRelease = nullptr;
    quint64 m_releaseTime = 0;
    QPoint m_releasePos;
    bool m_swallowRelease = false;
};

QPointer<DesktopInput> g_input;

} // namespace

void installDesktopInput()
{
    if (g_input || !qApp)
        return;
    g_input = new DesktopInput;
    qApp->installEventFilter(g_input);
}

void setWheelEditsNumbers(QWidget *container)
{
    if (container)
        container->setProperty(kWheelEditsNumbers, true);
}

namespace detail {

QWidget *pressedControl()
{
    return g_pressed;
}

void lockControl(QWidget *control)
{
    if (!control)
        return;
    auto &list = locks();
    list.removeIf([](const Lock &l) { return !l.control || l.count <= 0; });
    for (Lock &l : list) {
        if (l.control == control) {
            ++l.count;
            return;
        }
    }
    list.append({control, 1});
}

void unlockControl(QWidget *control)
{
    for (Lock &l : locks())
        if (l.control == control && l.count > 0)
            --l.count;
}

} // namespace detail

} // namespace ui
