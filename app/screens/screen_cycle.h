#pragma once
// How a screen writes and loads, written once. A screen passes in only what
// differs: the call, what to do with its result, the texts.
//
// A write (screens::write): the caller takes the busy state on the press and
// hands it in; the call starts only then; when it has ended and the owner is
// gone or closed nothing of it is touched; else the busy state ends, and a
// failure shows the controller's text (lastError, authError or orderError)
// or the screen's own sentence.
//
//   const auto saved = co_await screens::write(this, busy(m_save),
//       [code](Tavrel &t) { return t.changeAffiliateData(code); },
//       QStringLiteral("Speichern fehlgeschlagen."));
//   if (!saved.ok())
//       co_return;
//   goBack();
//
// A load (screens::loadList, screens::loadObject): the view numbers its
// loads; only the newest one's reply, while the page lives and has not been
// left, fills the rows (or the content) or shows the failed state.
//
// The shapes GCC 12 gets wrong around a co_await have no place here: nothing
// is awaited inside ?: or with a braced list, and every coroutine awaits into
// a local. Callers await into a local too (const auto w = co_await ...).

#include "main.h"
#include "tavrel.h"
#include "ui/list_view.h"
#include "ui/object_view.h"
#include "ui/page.h"

#include <QCoroTask>
#include <QPointer>

#include <functional>
#include <optional>
#include <type_traits>
#include <utility>

namespace screens {

// Which of the controller's texts a failed write shows.
enum class ErrorText { last, auth, order, none };

// A call's result is a success: true, or a value.
inline bool succeeded(bool result)
{
    return result;
}
template<typename T>
bool succeeded(const std::optional<T> &result)
{
    return result.has_value();
}

// What a write came to.
template<typename R>
struct Written {
    R result{};        // the call's result; false or none also when it was not made
    bool open = false; // the owner lives and is still open: it may be touched
    // Succeeded, and the owner may go on.
    bool ok() const { return open && succeeded(result); }
    // Failed while the owner is open; its alert has been shown.
    bool failed() const { return open && !succeeded(result); }
};

// Where a write runs: a page, or a form in a sheet that says itself whether
// it is still open (open is asked only while the form lives).
class Owner {
public:
    Owner(ui::Page *page);
    Owner(QWidget *form, std::function<bool()> open);

    bool isOpen() const;
    void showError(const std::optional<QString> &serverText, const QString &fallback) const;

private:
    QPointer<ui::Page> m_page;
    QPointer<QObject> m_scope; // the page's open scope
    QPointer<QWidget> m_form;
    std::function<bool()> m_open;
};

// The busy state of a form that is no page (on now, off when it ends while
// the form lives).
ui::Page::BusyScope busy(QWidget *form, std::function<void(bool)> apply);

// The controller's text for a failed call.
std::optional<QString> errorOf(const Tavrel *t, ErrorText text);

namespace detail {
template<typename Call>
using ResultOf = typename std::invoke_result_t<Call &, Tavrel &>::value_type;
} // namespace detail

// The write: call(Tavrel &) gives the controller's task. Parameters by value:
// the coroutine outlives the caller's statement.
template<typename Call>
QCoro::Task<Written<detail::ResultOf<Call>>> write(Owner owner, ui::Page::BusyScope busy, Call call, QString fallback,
                                                   ErrorText text = ErrorText::last)
{
    Written<detail::ResultOf<Call>> written;
    QPointer<Tavrel> t(::tavrel);
    if (!t)
        co_return written;
    detail::ResultOf<Call> result = co_await call(*t);
    written.open = owner.isOpen();
    if (!written.open)
        co_return written;
    busy.release();
    if (!succeeded(result) && text != ErrorText::none)
        owner.showError(errorOf(t, text), fallback);
    written.result = std::move(result);
    co_return written;
}

// Alive from the page's making until it has been open and left.
QPointer<QObject> lifetimeOf(ui::Page *page);

// A list's load: call(Tavrel &) gives a task of an optional; show(const T &)
// fills the model from the value; then the rows show, or, when the call
// failed, the list's failed text (ListView::setFailedMessage). True when the
// rows show.
template<typename Call, typename Show>
QCoro::Task<bool> loadList(ui::Page *page, ui::ListView *list, Call call, Show show)
{
    const QPointer<QObject> alive = lifetimeOf(page);
    const QPointer<ui::ListView> view(list);
    const int load = list->setLoading();
    QPointer<Tavrel> t(::tavrel);
    detail::ResultOf<Call> reply;
    if (t)
        reply = co_await call(*t);
    if (!alive || !view || !view->isLatestLoad(load))
        co_return false;
    if (!reply) {
        view->setFailed();
        co_return false;
    }
    show(*reply);
    view->showRows();
    co_return true;
}

// A one-object screen's load: as loadList, with the content in place of the
// rows.
template<typename Call, typename Show>
QCoro::Task<bool> loadObject(ui::Page *page, ui::ObjectView *object, Call call, Show show)
{
    const QPointer<QObject> alive = lifetimeOf(page);
    const QPointer<ui::ObjectView> view(object);
    const int load = object->setLoading();
    QPointer<Tavrel> t(::tavrel);
    detail::ResultOf<Call> reply;
    if (t)
        reply = co_await call(*t);
    if (!alive || !view || !view->isLatestLoad(load))
        co_return false;
    if (!reply) {
        view->setFailed();
        co_return false;
    }
    show(*reply);
    view->showContent();
    co_return true;
}

} // namespace screens
