#include "screens/dashboard/components/email_verification_alert.h"

#include "main.h"
#include "tavrel.h"

#include <QWidget>

#include <memory>

#include "ui/busy_alert.h"
#include "ui/overlays.h"

namespace {

QCoro::Task<void> resend(QPointer<ui::BusyAlert> alert)
{
    QPointer<Tavrel> controller(tavrel);
    if (!controller)
        co_return;
    if (alert)
        alert->setBusy(true);
    const std::optional<bool> verified = co_await controller->resendVerificationEmail();
    if (alert)
        alert->setBusy(false);
    if (!verified) {
        const std::optional<QString> error = controller ? controller->lastError : std::nullopt;
        ui::showToast(error ? *error : QStringLiteral("Link konnte nicht gesendet werden."));
    } else if (*verified) {
        ui::showToast(QStringLiteral("Deine E-Mail-Adresse ist bereits bestätigt."));
    } else {
        ui::showToast(QStringLiteral("Bestätigungslink wurde erneut gesendet."));
    }
}

} // namespace

QCoro::Task<void> showEmailVerificationRequiredAlert(QPointer<QWidget> context, QString message)
{
    // Not over a screen that has closed already.
    if (!context)
        co_return;
    ui::AlertOptions options;
    options.type = ui::AlertType::Warning;
    options.title = QStringLiteral("E-Mail bestätigen");
    options.text = message;
    options.confirmText = QStringLiteral("Link erneut senden");
    // Stays open; each press sends one request, none while one runs.
    auto busyAlert = std::make_shared<QPointer<ui::BusyAlert>>();
    options.onConfirm = [busyAlert] {
        if (*busyAlert && !(*busyAlert)->isBusy())
            resend(*busyAlert);
    };
    const ui::Dialog dialog = ui::showAlert(options);
    // A tap beside still closes it while a request runs.
    *busyAlert = ui::BusyAlert::attach(dialog, {}, false);
    if (dialog)
        co_await dialog->closed();
}
