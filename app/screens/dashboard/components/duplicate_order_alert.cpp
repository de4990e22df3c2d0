/*
 * Reloads the product list, then shows an info alert unless the context widget has been destroyed
 * meanwhile. Confirming closes the alert and goes back once if the context's screen is still the
 * current one.
 */
#include "screens/dashboard/components/duplicate_order_alert.h"

#include "main.h"
#include "tavrel.h"
#include "ui/navigator.h"

#include <QWidget>

#include "ui/overlays.h"

QCoro::Task<void> showDuplicateOrderAlert(QPointer<QWidget> context)
{
    QPointer<Tavrel> controller(tavrel);
    // So the list already holds the order that is under way.
    if (controller)
        co_await controller->getProducts();
    if (!context)
        co_return;
    // Taken before the alert shows, so that the handler can check whether this screen is still on
    // top; the QPointer becomes null if the screen is destroyed.
    const QPointer<QWidget> screen = ui::Navigator::instance().screenOf(context);
    ui::AlertOptions options;
    options.type = ui::AlertType::Info;
    options.title = QStringLiteral("Bereits unterwegs");
    options.text =
        QStringLiteral("Diese Bestellung läuft schon oder wurde gerade angelegt. Schau in deiner Produktliste nach.");
    options.confirmText = QStringLiteral("Okay");
    options.onConfirmWithHandle = [screen](ui::DialogHandle &handle) {
        handle.close(ui::DialogOutcome::Confirmed);
        // Back past the alert: the order screen closes too.
        if (screen && ui::Navigator::instance().current() == screen)
            ui::Navigator::instance().back();
    };
    const ui::Dialog dialog = ui::showAlert(options);
    // If showAlert returns no dialog, the task completes at once.
    if (dialog)
        co_await dialog->closed();
}
