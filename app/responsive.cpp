/*
 * Switches one screen between three prebuilt layouts according to the width of its window.
 * Responsive keeps the three children in a stacked layout. A child WindowWidthWatcher calls
 * refresh whenever the screen is shown, reparented or resized, or its window is resized. The
 * static helpers answer the same width question for other code.
 */
#include "responsive.h"

#include "ui/navigator.h"

#include <QEvent>
#include <QStackedLayout>

Responsive::Responsive(QWidget *mobile, QWidget *tablet, QWidget *desktop, QWidget *parent)
    : QWidget(parent), m_mobile(mobile), m_tablet(tablet), m_desktop(desktop)
{
    m_stack = new QStackedLayout(this);
    m_stack->setContentsMargins(0, 0, 0, 0);
    for (QWidget *w : {m_mobile, m_tablet, m_desktop})
        m_stack->addWidget(w);
    // The watcher is parented to this screen, so it lives as long as the screen does; the refresh
    // below sets the state before any event arrives.
    new WindowWidthWatcher(this, [this] { refresh(); });
    refresh();
}

Responsive::WidthClass Responsive::classFor(int width)
{
    // Each bound counts from below: 849 gives Mobile, 850 gives Tablet, 1099 gives Tablet and 1100
    // gives Desktop; 0 and negative widths give Mobile.
    if (width >= kDesktopFrom)
        return WidthClass::Desktop;
    if (width >= kTabletFrom)
        return WidthClass::Tablet;
    return WidthClass::Mobile;
}

int Responsive::windowWidth(const QWidget *context)
{
    // A screen built but not yet shown has no window of its own yet.
    const QWidget *window = nullptr;
    if (context && (context->parentWidget() || context->isVisible()))
        window = context->window();
    if (!window)
        window = ui::Navigator::instance().overlayParent();
    // With neither window available the width is 0, which classFor reads as Mobile.
    return window ? window->width() : 0;
}

bool Responsive::isMobile(const QWidget *context)
{
    return classFor(windowWidth(context)) == WidthClass::Mobile;
}

bool Responsive::isDesktop(const QWidget *context)
{
    return classFor(windowWidth(context)) == WidthClass::Desktop;
}

QWidget *Responsive::currentChild() const
{
    return m_stack->currentWidget();
}

void Responsive::refresh()
{
    // Before the screen has a parent, window() is the screen itself, so its own width decides.
    const WidthClass c = classFor(window()->width());
    QWidget *child = c == WidthClass::Desktop ? m_desktop : c == WidthClass::Tablet ? m_tablet : m_mobile;
    if (m_stack->currentWidget() != child)
        m_stack->setCurrentWidget(child);
}

WindowWidthWatcher::WindowWidthWatcher(QWidget *widget, std::function<void()> onChange)
    : QObject(widget), m_widget(widget), m_onChange(std::move(onChange))
{
    m_widget->installEventFilter(this);
    watchWindow();
}

WindowWidthWatcher::~WindowWidthWatcher()
{
    if (m_window)
        m_window->removeEventFilter(this);
}

bool WindowWidthWatcher::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (watched == m_widget) {
        // Reparenting or showing can move the widget into another window, so the watched window is
        // picked again before the callback runs.
        if (type == QEvent::Show || type == QEvent::ParentChange) {
            watchWindow();
            m_onChange();
        } else if (type == QEvent::Resize) {
            m_onChange();
        }
    } else if (watched == m_window && type == QEvent::Resize) {
        m_onChange();
    }
    // The base filter returns false, so every watched event still reaches its target.
    return QObject::eventFilter(watched, event);
}

void WindowWidthWatcher::watchWindow()
{
    // A top-level widget is its own window; its resizes come in directly.
    QWidget *w = m_widget->window();
    if (w == m_widget)
        w = nullptr;
    // Nothing changes when the window is unchanged; otherwise the filter moves from the old window
    // to the new one, so only one window is ever watched.
    if (w == m_window)
        return;
    if (m_window)
        m_window->removeEventFilter(this);
    m_window = w;
    if (m_window)
        m_window->installEventFilter(this);
}
