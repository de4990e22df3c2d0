#include "ui/unsaved_input.h"

#include "theme/app_theme.h"
#include "ui/navigator.h"
#include "ui/overlays.h"
#include "ui/page.h"

namespace ui {

bool screensHoldUnsavedInput()
{
    // Every screen goes when the stack is replaced, not only the top one.
    for (QWidget *screen : Navigator::instance().screens()) {
        if (const auto *page = qobject_cast<const Page *>(screen); page && page->hasUnsavedInput())
            return true;
    }
    return false;
}

QCoro::Task<bool> mayDiscardScreens(QString text)
{
    if (!screensHoldUnsavedInput())
        co_return true;
    AlertOptions o;
    o.type = AlertType::Confirm;
    o.title = QStringLiteral("Ungespeicherte Änderungen verwerfen?");
    o.text = text;
    o.confirmText = QStringLiteral("Verwerfen");
    o.confirmColor = theme::kRed;
    o.cancelText = QStringLiteral("Abbrechen");
    o.cancelTextColor = theme::kWhite;
    const Dialog dialog = showAlert(o);
    if (!dialog)
        co_return false;
    const DialogOutcome outcome = co_await dialog->closed();
    co_return outcome == DialogOutcome::Confirmed;
}

} // namespace ui
