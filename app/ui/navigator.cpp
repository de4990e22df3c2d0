/*
 * Keeps one process-wide stack of screens and mirrors it into a QStackedWidget inside a host
 * widget once a host is set. Each entry pairs a guarded screen pointer with a ResultSlot. push()
 * appends an entry and suspends until that slot is delivered. back() and replaceAll() deliver the
 * slot while removing the screen. The entries list is the source of truth: it exists before any
 * host, and setHost() moves its screens into the new stack.
 */
#include "ui/navigator.h"

#include "ui/desktop_input.h"

#include "ui/overlays.h"
#include "ui/view_root.h"

#include <QApplication>
#include <QCoroSignal>
#include <QFileDialog>
#include <QLayout>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <memory>

namespace ui {

namespace {

// Carries one pushed screen's result to its awaiting push().
class ResultSlot : public QObject {
    Q_OBJECT
public:
    // Only the first delivery counts, so an awaiting push() resumes once, with the first result.
    void deliver(const QVariant &value)
    {
        if (delivered)
            return;
        delivered = true;
        result = value;
        emit done();
    }
    bool delivered = false;
    QVariant result;
signals:
    void done();
};

struct Entry {
    QPointer<QWidget> screen;
    // Shared so the slot outlives the entry: push() still holds it while awaiting after back() has
    // taken the entry off the list.
    std::shared_ptr<ResultSlot> slot;
};

} // namespace

struct Navigator::Private {
    QPointer<QWidget> host;
    QPointer<QStackedWidget> stack;
    QList<Entry> entries;
};

Navigator &Navigator::instance()
{
    static Navigator *nav = new Navigator;
    return *nav;
}

Navigator::Private *Navigator::d()
{
    // The Navigator and its Private are both function statics, so every caller shares one stack,
    // and the Private exists even before the Navigator is first used.
    static Private p;
    return &p;
}

const Navigator::Private *Navigator::d() const
{
    return const_cast<Navigator *>(this)->d();
}

void Navigator::setHost(QWidget *host)
{
    Private *p = d();
    if (p->host == host)
        return;
    // Deleted on a later loop turn, by which time the loop below has reparented the surviving
    // screens into the new stack.
    if (p->stack)
        p->stack->deleteLater();
    p->host = host;
    p->stack = nullptr;
    setViewRoot(host);
    if (!host)
        return;
    installDesktopInput();
    auto *stack = new QStackedWidget(host);
    stack->setObjectName(QStringLiteral("navigatorStack"));
    if (!host->layout()) {
        auto *layout = new QVBoxLayout(host);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
    }
    host->layout()->addWidget(stack);
    stack->show();
    p->stack = stack;
    // Screens pushed before the host existed move into the stack.
    for (const Entry &e : p->entries)
        if (e.screen)
            stack->addWidget(e.screen);
    if (!p->entries.isEmpty() && p->entries.last().screen)
        stack->setCurrentWidget(p->entries.last().screen);
}

QWidget *Navigator::host() const
{
    return d()->host;
}

bool Navigator::hasView() const
{
    return ui::hasView();
}

QWidget *Navigator::overlayParent() const
{
    return ui::overlayParent();
}

QCoro::Task<QVariant> Navigator::push(QWidget *screen)
{
    if (!screen)
        co_return QVariant();
    auto slot = std::make_shared<ResultSlot>();
    Private *p = d();
    p->entries.append({screen, slot});
    if (p->stack) {
        p->stack->addWidget(screen);
        p->stack->setCurrentWidget(screen);
        screen->setFocus();
    }
    emit currentChanged(screen);
    // A currentChanged handler may already have called back() on this screen; without this check
    // the await would wait for a done() that was already emitted.
    if (!slot->delivered)
        co_await qCoro(slot.get(), &ResultSlot::done);
    co_return slot->result;
}

void Navigator::pushScreen(QWidget *screen)
{
    push(screen); // eager: the screen is on top when this returns
}

namespace {
void removeEntry(Entry entry, const QVariant &result)
{
    if (entry.screen) {
        entry.screen->hide();
        entry.screen->deleteLater();
    }
    if (entry.slot)
        entry.slot->deliver(result);
}
} // namespace

void Navigator::back(const QVariant &result)
{
    Private *p = d();
    // The bottom screen stays: with one entry, or none, back() does nothing.
    if (p->entries.size() <= 1)
        return;
    Entry top = p->entries.takeLast();
    if (p->stack && top.screen)
        p->stack->removeWidget(top.screen);
    QWidget *now = current();
    if (p->stack && now) {
        p->stack->setCurrentWidget(now);
        now->setFocus();
    }
    // The result is delivered only after the screen below is current and focused, so code resuming
    // from push() already finds it on top; currentChanged follows afterwards.
    removeEntry(top, result);
    emit currentChanged(now);
}

void Navigator::backTwice()
{
    // The second call does nothing once one screen is left, so from a depth of two this ends at
    // depth one.
    back();
    back();
}

void Navigator::replaceAll(QWidget *screen)
{
    Private *p = d();
    // A picker left open would pick for a screen that is gone, and keep the
    // window from taking a click: it answers as cancelled.
    QList<QPointer<QFileDialog>> pickers;
    // Gathered into guarded pointers first, so a dialog destroyed while another is rejected is
    // skipped instead of touched.
    for (QFileDialog *dialog : fileDialogs())
        pickers << dialog;
    for (const QPointer<QFileDialog> &dialog : std::as_const(pickers))
        if (dialog)
            dialog->reject();
    for (const Dialog &dialog : openDialogs())
        dialog->close(DialogOutcome::Closed);
    // The entries are cleared and the new screen added before any old slot is delivered, so a
    // push() resuming with the invalid result already sees only the new screen.
    const QList<Entry> old = p->entries;
    p->entries.clear();
    for (const Entry &e : old)
        if (p->stack && e.screen)
            p->stack->removeWidget(e.screen);
    if (screen) {
        p->entries.append({screen, std::make_shared<ResultSlot>()});
        if (p->stack) {
            p->stack->addWidget(screen);
            p->stack->setCurrentWidget(screen);
            screen->setFocus();
        }
    }
    for (const Entry &e : old)
        removeEntry(e, QVariant());
    emit currentChanged(screen);
}

QWidget *Navigator::current() const
{
    const Private *p = d();
    // Walks from the top and skips entries whose screen was destroyed outside the navigator.
    for (auto it = p->entries.crbegin(); it != p->entries.crend(); ++it)
        if (it->screen)
            return it->screen;
    return nullptr;
}

int Navigator::depth() const
{
    return int(d()->entries.size());
}

QList<QWidget *> Navigator::screens() const
{
    QList<QWidget *> out;
    for (const Entry &e : d()->entries)
        if (e.screen)
            out.append(e.screen);
    return out;
}

bool Navigator::isOpen(const QWidget *screen) const
{
    if (!screen)
        return false;
    for (const Entry &e : d()->entries)
        if (e.screen == screen)
            return true;
    return false;
}

QWidget *Navigator::screenOf(const QWidget *widget) const
{
    // Climbs from the widget through its parents, so a button inside a screen maps to that screen.
    for (const QWidget *w = widget; w; w = w->parentWidget())
        if (isOpen(w))
            return const_cast<QWidget *>(w);
    return nullptr;
}

QList<QFileDialog *> Navigator::fileDialogs() const
{
    QList<QFileDialog *> out;
    const QWidget *window = d()->host ? d()->host->window() : nullptr;
    if (!window)
        return out;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        auto *dialog = qobject_cast<QFileDialog *>(w);
        // Only visible dialogs whose parent widget sits in the host's window count; a dialog
        // without a parent widget is left out.
        if (dialog && dialog->isVisible() && dialog->parentWidget() && dialog->parentWidget()->window() == window)
            out << dialog;
    }
    return out;
}

std::function<void(DialogHandle &)> closeAndGoBack(const QVariant &result)
{
    return [result](DialogHandle &handle) {
        // The alert closes first, so back() runs with the dialog already out of the registry.
        handle.close(DialogOutcome::Confirmed);
        Navigator::instance().back(result);
    };
}

void Navigator::resetForTests()
{
    for (const Dialog &dialog : openDialogs())
        dialog->close(DialogOutcome::Closed);
    Private *p = d();
    const QList<Entry> old = p->entries;
    p->entries.clear();
    for (const Entry &e : old)
        removeEntry(e, QVariant());
    // Unlike setHost(), the stack is deleted at once, together with any child widgets still in it.
    if (p->stack)
        delete p->stack.data();
    p->host = nullptr;
    setViewRoot(nullptr);
}

} // namespace ui

#include "navigator.moc"
