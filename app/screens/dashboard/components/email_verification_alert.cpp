#include "screens/dashboard/components/email_verification_alert.h"

#include "main.h"
#include "tavrel.h"

#include <QWidget>

#include "ui/overlays.h"

namespace {

QCoro::Task<void> resend()
{
    QPointer<Tavrel> controller(tavrel);
    if (!controller)
        co_return;
    const std::optional<bool> verified = co_await controller->resendVerificationEmail();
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
    // Stays open; each press sends one request and shows its toast, also
    // while an earlier one still runs.
    options.onConfirm = [] { resend(); };
    const ui::Dialog dialog = ui::showAlert(options);
    if (dialog)
        co_await dialog->closed();
}
