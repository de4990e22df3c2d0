/*
 * Builds the frame of each screen: a column with an optional title bar, whose back button and
 * shortcuts call goBack, above a body that is centred, scrolled or laid out directly, with
 * content() as the layout the screen fills. Whether the page is open is asked of the Navigator
 * each time. openScope ties the life of a QObject to the page's stay in the navigator's stack by
 * watching currentChanged. BusyScope locks the control being pressed and calls apply(true) when it
 * is made, then undoes both once, on release or on destruction, whichever comes first.
 */
#include "ui/page.h"

#include "ui/centered_page.h"
#include "ui/error_text.h"
#include "ui/desktop_input.h"
#include "ui/flat_app_bar.h"
#include "ui/max_content_width.h"
#include "ui/navigator.h"
#include "ui/overlays.h"
#include "ui/spinner.h"
#include "ui/unsaved_input.h"

#include <QScrollArea>
#include <QShortcut>
#include <QVBoxLayout>

namespace ui {

struct Page::Private {
    FlatAppBar *titleBar = nullptr;
    QScrollArea *scroll = nullptr;
    QWidget *content = nullptr;
    QVBoxLayout *contentLayout = nullptr;
    // Guarded, so the currentChanged lambda sees null once the scope object was deleted; scopeMade
    // keeps a second one from being made after that.
    QPointer<QObject> openScope;
    bool scopeMade = false;
    bool wasOpen = false;
    bool root = false;
};

namespace {

QScrollArea *newScrollArea(QWidget *content)
{
    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("pageScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(content);
    return scroll;
}

} // namespace

Page::Page(const Options &options, QWidget *parent) : ScreenFrame(parent), d(new Private)
{
    d->root = options.root;
    auto *body = new QWidget;
    body->setObjectName(QStringLiteral("pageBody"));
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    if (options.titleBar) {
        d->titleBar = new FlatAppBar(options.title, [this] { goBack(); });
        column->addWidget(d->titleBar);
        // The desktop has no system back gesture: Escape and the platform's
        // back keys (Alt+Left) go back too.
        // Named keys, not QKeySequence::Back: on some platforms that is
        // Backspace, which text fields need.
        for (const QKeySequence &keys :
             {QKeySequence(Qt::Key_Escape), QKeySequence(Qt::ALT | Qt::Key_Left), QKeySequence(Qt::Key_Back)}) {
            auto *shortcut = new QShortcut(keys, this);
            // The keys act only while focus is on this page or inside it, not anywhere in the
            // window.
            shortcut->setContext(Qt::WidgetWithChildrenShortcut);
            connect(shortcut, &QShortcut::activated, this, [this] { goBack(); });
        }
    }

    d->content = new QWidget;
    d->content->setObjectName(QStringLiteral("pageColumn"));
    d->contentLayout = new QVBoxLayout(d->content);
    d->contentLayout->setContentsMargins(0, 0, 0, 0);
    d->contentLayout->setSpacing(0);

    if (options.centered) {
        // A maxWidth of 0 becomes QWIDGETSIZE_MAX, so no limit; the scroll area reported by
        // scrollArea() is the one CenteredPage makes.
        auto *page = new CenteredPage(d->content, options.blob, options.maxWidth > 0 ? options.maxWidth : QWIDGETSIZE_MAX,
                                      options.margins);
        d->scroll = page->scrollArea();
        column->addWidget(page, 1);
    } else if (options.scrolls) {
        auto *inner = new QWidget;
        inner->setObjectName(QStringLiteral("pageContent"));
        auto *v = new QVBoxLayout(inner);
        v->setContentsMargins(options.margins);
        v->setSpacing(0);
        if (options.maxWidth > 0)
            v->addWidget(new MaxContentWidth(d->content, options.maxWidth));
        else
            v->addWidget(d->content);
        // The stretch below the content keeps it at the top when it is shorter than the viewport,
        // since the resizable scroll area stretches inner to fill it.
        v->addStretch(1);
        d->scroll = newScrollArea(inner);
        column->addWidget(d->scroll, 1);
    } else {
        // Without scrolling, the margins go on the content layout itself; in the scrolling case
        // they sit on the inner wrapper instead.
        d->contentLayout->setContentsMargins(options.margins);
        if (options.maxWidth > 0)
            column->addWidget(new MaxContentWidth(d->content, options.maxWidth), 1);
        else
            column->addWidget(d->content, 1);
    }
    setBody(body);
}

Page::Page(const QString &title, QWidget *parent) : Page(Options{.title = title}, parent) {}

Page::~Page()
{
    delete d;
}

QVBoxLayout *Page::content() const
{
    return d->contentLayout;
}

QScrollArea *Page::scrollArea() const
{
    // nullptr when both centered and scrolls were off.
    return d->scroll;
}

FlatAppBar *Page::titleBar() const
{
    return d->titleBar;
}

void Page::setTitle(const QString &title)
{
    if (d->titleBar)
        d->titleBar->setTitle(title);
}

bool Page::isOpen() const
{
    return Navigator::instance().isOpen(this);
}

QObject *Page::openScope()
{
    // Made before the page is pushed (a load its constructor starts), it
    // lives on until the page has been in the stack and left it; once gone it
    // stays gone, as a page is not put back.
    if (!d->scopeMade) {
        d->scopeMade = true;
        d->openScope = new QObject(this);
        // A page that is already in the stack when asked counts as having been open, so its next
        // change out of the stack ends the scope.
        d->wasOpen = isOpen();
        // The stack tells each change in the turn it happens.
        connect(&Navigator::instance(), &Navigator::currentChanged, this, [this] {
            // Before the page is pushed, wasOpen is false and changes leave the scope alone; after
            // the page was seen open, the first change that finds it gone deletes the scope, and
            // the guarded pointer then stays null.
            if (isOpen())
                d->wasOpen = true;
            else if (d->wasOpen && d->openScope)
                delete d->openScope.data();
        });
    }
    return d->openScope;
}

void Page::goBack()
{
    // Only the top page goes back, so a shortcut or a late click on a page that is covered pops
    // nothing.
    if (Navigator::instance().current() == this)
        Navigator::instance().back();
}

bool Page::hasUnsavedInput() const
{
    return holdsTypedText(this);
}

bool Page::isRoot() const
{
    return d->root;
}

void Page::showError(const std::optional<QString> &serverText, const QString &fallback)
{
    // A page that has left the stack shows no alert for a reply that arrives late.
    if (!isOpen())
        return;
    AlertOptions o;
    o.type = AlertType::Error;
    o.title = QStringLiteral("Fehler");
    o.text = errorText(serverText, fallback);
    showAlert(o);
}

// The pressed control is locked only when it lies inside this page, so a press elsewhere is not
// held by this action.
Page::BusyScope::BusyScope(QWidget *page, std::function<void(bool)> apply) : m_page(page), m_apply(std::move(apply))
{
    QWidget *pressed = detail::pressedControl();
    if (page && pressed && page->isAncestorOf(pressed)) {
        m_pressed = pressed;
        detail::lockControl(pressed);
    }
    if (m_apply)
        m_apply(true);
}

// Takes over apply and the pressed control and leaves other empty, so the destructor of the
// moved-from scope unlocks and resets nothing.
Page::BusyScope::BusyScope(BusyScope &&other) noexcept
    : m_page(std::move(other.m_page)), m_apply(std::exchange(other.m_apply, {})),
      m_pressed(std::exchange(other.m_pressed, nullptr))
{
}

Page::BusyScope::~BusyScope()
{
    release();
}

void Page::BusyScope::release()
{
    // The exchanges make release run once: a second call, or the destructor after an early
    // release, finds nothing to undo.
    if (QPointer<QWidget> pressed = std::exchange(m_pressed, nullptr))
        detail::unlockControl(pressed);
    auto apply = std::exchange(m_apply, {});
    // apply(false) is skipped once the page is destroyed, since apply may touch its widgets.
    if (apply && m_page)
        apply(false);
}

Page::BusyScope Page::busy(BusyButton *button)
{
    // Guarded, so a button deleted during the action is not touched when the scope begins or ends.
    QPointer<BusyButton> guarded(button);
    return BusyScope(this, [guarded](bool on) {
        if (guarded)
            guarded->setBusy(on);
    });
}

Page::BusyScope Page::busy(std::function<void(bool)> apply)
{
    return BusyScope(this, std::move(apply));
}

Page *Page::of(const QWidget *widget)
{
    // The walk starts at the widget itself, so a Page that is passed in returns itself.
    for (const QWidget *w = widget; w; w = w->parentWidget())
        if (auto *page = qobject_cast<Page *>(const_cast<QWidget *>(w)))
            return page;
    return nullptr;
}

} // namespace ui
