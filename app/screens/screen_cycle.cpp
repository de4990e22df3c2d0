/*
 * Holds the non-template parts of the screen write and load helpers. Owner tells whether a write's
 * page or form may still be touched and where a failure is shown. The busy-scope factories, the
 * mapping from ErrorText to the controller's stored texts and the page lifetime token complete
 * them.
 */
#include "screens/screen_cycle.h"

#include "ui/error_text.h"
#include "ui/overlays.h"

namespace screens {

Owner::Owner(ui::Page *page, std::function<void(const QString &)> showText)
    : m_page(page), m_scope(lifetimeOf(page)), m_showText(std::move(showText))
{
}

Owner::Owner(QWidget *form, std::function<bool()> open, std::function<void(const QString &)> showText)
    : m_form(form), m_open(std::move(open)), m_showText(std::move(showText))
{
}

bool Owner::isOpen() const
{
    // A form counts as open while it exists and its open callback, if one was given, returns true.
    if (m_form)
        return !m_open || m_open();
    // A page needs both itself and its open scope still alive.
    return m_page && m_scope;
}

void Owner::showError(const std::optional<QString> &serverText, const QString &fallback) const
{
    // showText takes precedence over the page's own error display; with neither a page nor
    // showText, the global error alert is used.
    if (m_page && !m_showText) {
        m_page->showError(serverText, fallback);
        return;
    }
    if (m_showText) {
        m_showText(ui::errorText(serverText, fallback));
        return;
    }
    ui::showAlert({.type = ui::AlertType::Error,
                   .title = QStringLiteral("Fehler"),
                   .text = ui::errorText(serverText, fallback)});
}

ui::Page::BusyScope busy(QWidget *form, std::function<void(bool)> apply)
{
    return ui::Page::BusyScope(form, std::move(apply));
}

ui::Page::BusyScope noBusy()
{
    // No widget and no callback, so there is nothing to lock or to switch.
    return ui::Page::BusyScope(nullptr, {});
}

std::optional<QString> errorOf(const Tavrel *t, ErrorText text)
{
    // No controller means no server text, so only the fallback sentence is shown.
    if (!t)
        return std::nullopt;
    switch (text) {
    case ErrorText::last: return t->lastError;
    case ErrorText::auth: return t->authError;
    case ErrorText::order: return t->orderError;
    case ErrorText::none: break;
    }
    return std::nullopt;
}

QPointer<QObject> lifetimeOf(ui::Page *page)
{
    return page ? QPointer<QObject>(page->openScope()) : QPointer<QObject>();
}

} // namespace screens
