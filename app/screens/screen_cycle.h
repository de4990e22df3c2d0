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
//   auto saving = screens::write(this, busy(m_save),
//       [code](Tavrel &t) { return t.changeAffiliateData(code); },
//       QStringLiteral("Speichern fehlgeschlagen."));
//   const auto saved = co_await saving;
//   if (!saved.ok())
//       co_return;
//   goBack();
//
// A load (screens::loadList, screens::loadObject): the view numbers its
// loads; only the newest one's reply, while the page lives and has not been
// left, fills the rows (or the content) or shows the failed state.
//
// The shapes GCC 12 gets wrong around a co_await have no place here: nothing
// is awaited inside ?: or with a braced list, every coroutine awaits into a
// local, and no coroutine takes a class by value (write, loadList and
// loadObject are plain functions that hand one pointer on). GCC 12 also
// destroys a class temporary of a co_await expression twice (a lambda's
// captures, a converted argument): so the caller makes the task in one
// statement and awaits it in the next
// (auto saving = screens::write(...); const auto saved = co_await saving;).

#include "main.h"
#include "tavrel.h"
#include "ui/list_view.h"
#include "ui/object_view.h"
#include "ui/page.h"

#include <QCoroTask>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

namespace screens {

// Which of the controller's texts a failed write shows; none: the screen's
// own sentence only.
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
    R result{};        // the call's result, also when the owner has gone; false or none when it was not made
    bool open = false; // the owner lives and is still open: it may be touched
    // Succeeded, and the owner may go on.
    bool ok() const { return open && succeeded(result); }
    // Failed while the owner is open; its alert has been shown.
    bool failed() const { return open && !succeeded(result); }
};

// Where a write runs: a page, or a form in a sheet that says itself whether
// it is still open (asked only while the form lives). A failure shows in the
// error alert, or through showText when given (a page that routes it on).
class Owner {
public:
    Owner(ui::Page *page, std::function<void(const QString &)> showText = {});
    Owner(QWidget *form, std::function<bool()> open, std::function<void(const QString &)> showText = {});

    bool isOpen() const;
    void showError(const std::optional<QString> &serverText, const QString &fallback) const;

private:
    QPointer<ui::Page> m_page;
    QPointer<QObject> m_scope; // the page's open scope
    QPointer<QWidget> m_form;
    std::function<bool()> m_open;
    std::function<void(const QString &)> m_showText;
};

// The busy state of a form that is no page (on now, off when it ends while
// the form lives).
ui::Page::BusyScope busy(QWidget *form, std::function<void(bool)> apply);
// A write that shows no busy state (and locks no pressed control).
ui::Page::BusyScope noBusy();

// Alive from the page's making until it has been open and left.
QPointer<QObject> lifetimeOf(ui::Page *page);

// The controller's text for a failed call.
std::optional<QString> errorOf(const Tavrel *t, ErrorText text);

namespace detail {
template<typename Call>
using ResultOf = typename std::invoke_result_t<Call &, Tavrel &>::value_type;
} // namespace detail

namespace detail {

template<typename Call>
struct WriteState {
    Owner owner;
    ui::Page::BusyScope busy;
    Call call;
    QString fallback;
    ErrorText text;
};

// Takes one plain pointer: GCC 12 destroys a class-type temporary twice when
// it is handed by value to a coroutine inside a co_await expression, so what
// the caller passes goes to the heap first (write below is no coroutine).
template<typename Call>
QCoro::Task<Written<ResultOf<Call>>> runWrite(WriteState<Call> *raw)
{
    const std::unique_ptr<WriteState<Call>> state(raw);
    Written<ResultOf<Call>> written;
    QPointer<Tavrel> t(::tavrel);
    if (!t)
        co_return written;
    written.result = co_await state->call(*t);
    written.open = state->owner.isOpen();
    if (!written.open)
        co_return written;
    state->busy.release();
    if (!succeeded(written.result))
        state->owner.showError(errorOf(t, state->text), state->fallback);
    co_return written;
}

} // namespace detail

// The write: call(Tavrel &) gives the controller's task; it is made at once,
// before anything is awaited.
template<typename Call>
QCoro::Task<Written<detail::ResultOf<Call>>> write(Owner owner, ui::Page::BusyScope busy, Call call, QString fallback,
                                                   ErrorText text = ErrorText::last)
{
    return detail::runWrite(new detail::WriteState<Call>{std::move(owner), std::move(busy), std::move(call),
                                                         std::move(fallback), text});
}

namespace detail {

template<typename View, typename Call, typename Show>
struct LoadState {
    QPointer<QObject> alive;
    QPointer<View> view;
    Call call;
    Show show;
};

// One plain pointer as the coroutine's parameter, as with runWrite.
template<typename View, typename Call, typename Show>
QCoro::Task<bool> runLoad(LoadState<View, Call, Show> *raw)
{
    const std::unique_ptr<LoadState<View, Call, Show>> state(raw);
    const int load = state->view->setLoading();
    QPointer<Tavrel> t(::tavrel);
    ResultOf<Call> reply;
    if (t)
        reply = co_await state->call(*t);
    if (!state->alive || !state->view || !state->view->isLatestLoad(load))
        co_return false;
    if constexpr (std::is_same_v<View, ui::ListView>) {
        using Value = typename ResultOf<Call>::value_type;
        state->show(reply ? *reply : Value());
        if (!reply) {
            state->view->setFailed();
            co_return false;
        }
        state->view->showRows();
    } else {
        if (!reply) {
            state->view->setFailed();
            co_return false;
        }
        state->show(*reply);
        state->view->showContent();
    }
    co_return true;
}

} // namespace detail

// A list's load: call(Tavrel &) gives a task of an optional; show(const T &)
// fills the model from the value (from an empty one when the call failed);
// then the rows show, or the list's failed text (ListView::setFailedMessage).
// True when the rows show.
template<typename Call, typename Show>
QCoro::Task<bool> loadList(ui::Page *page, ui::ListView *list, Call call, Show show)
{
    return detail::runLoad(
        new detail::LoadState<ui::ListView, Call, Show>{lifetimeOf(page), list, std::move(call), std::move(show)});
}

// A one-object screen's load: as loadList, with the content in place of the
// rows; show is called only with a value.
template<typename Call, typename Show>
QCoro::Task<bool> loadObject(ui::Page *page, ui::ObjectView *object, Call call, Show show)
{
    return detail::runLoad(
        new detail::LoadState<ui::ObjectView, Call, Show>{lifetimeOf(page), object, std::move(call), std::move(show)});
}

} // namespace screens
