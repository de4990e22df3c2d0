/*
 * Builds the management screen of a hosted Matrix or paperless product from the controller's
 * current fields. The constructor lays out fixed slots: info card, banner, credentials card and
 * grid. rebuild then replaces the info card, refills the credentials and calls rebuildGrid, which
 * replaces the action grid. The controller's change signals all restart one zero-interval timer,
 * so a burst of changes ends in one rebuild. _backup flips m_busy through busy() and rebuilds the
 * grid, so the backup tile has no action until the write ends.
 */
#include "screens/dashboard/hosted/hosted_product_screen.h"

#include "main.h"
#include "screens/dashboard/components/product_info_card.h"
#include "screens/dashboard/components/renew_button.h"
#include "screens/dashboard/components/suspension_banner.h"
#include "screens/dashboard/hosted/backups_screen.h"
#include "screens/screen_cycle.h"
#include "tavrel.h"
#include "theme/app_theme.h"
#include "ui/navigator.h"
#include "ui/overlays.h"
#include "widget/action_grid.h"
#include "widget/credentials_card.h"
#include "widget/external_link.h"

#include <QTimer>
#include <QVBoxLayout>

HostedProductScreen::HostedProductScreen(Kind kind, QWidget *parent)
    : ui::Page(Options{.title = kind == Kind::Matrix ? QStringLiteral("Matrix Verwaltung")
                                                     : QStringLiteral("Paperless Verwaltung"),
                       .maxWidth = theme::kProductColumn},
               parent),
      m_kind(kind)
{
    setObjectName(kind == Kind::Matrix ? QStringLiteral("productMatrixScreen") : QStringLiteral("productWebScreen"));
    QVBoxLayout *col = content();
    col->setSpacing(0);
    // The info card is deleted and created anew on each rebuild; this slot keeps its place above
    // the banner.
    m_infoSlot = new QVBoxLayout;
    m_infoSlot->setContentsMargins(0, 0, 0, 0);
    col->addLayout(m_infoSlot);
    col->addWidget(new SuspensionBanner);
    // The card's gap goes with it when there is no card.
    auto *middle = new QVBoxLayout;
    middle->setContentsMargins(0, 16, 0, 0);
    middle->setSpacing(16);
    // Created once and empty; rebuild refills it through setValues instead of replacing it.
    m_credentials = new CredentialsCard(QString(), QString(), false);
    middle->addWidget(m_credentials);
    m_gridSlot = new QVBoxLayout;
    m_gridSlot->setContentsMargins(0, 0, 0, 0);
    middle->addLayout(m_gridSlot);
    col->addLayout(middle);
    // Only paperless gets a renew button; for Matrix m_renew stays nullptr.
    if (kind == Kind::Paperless) {
        col->addSpacing(16);
        m_renew = new RenewButton;
        col->addWidget(m_renew);
    }
    col->addStretch(1);

    // Without a controller there is no timer and rebuild returns at once, so the slots stay empty.
    if (tavrel) {
        // A product load changes many fields at once: one rebuild for all.
        m_pending = new QTimer(this);
        m_pending->setSingleShot(true);
        m_pending->setInterval(0);
        connect(m_pending, &QTimer::timeout, this, &HostedProductScreen::rebuild);
        // Every one of these signals restarts the same single-shot timer: several fields changed
        // in one turn of the event loop lead to a single rebuild once control returns to the loop.
        for (auto signal : {&Tavrel::productIdChanged, &Tavrel::productNameChanged, &Tavrel::expireChanged,
                            &Tavrel::statusChanged, &Tavrel::statusRawChanged, &Tavrel::priceChanged,
                            &Tavrel::urlChanged, &Tavrel::manageUrlChanged, &Tavrel::adminUserChanged,
                            &Tavrel::adminPasswordChanged, &Tavrel::suspensionReasonChanged})
            connect(tavrel, signal, m_pending, qOverload<>(&QTimer::start));
    }
    // The first fill runs directly, not through the timer, so the screen is complete before it is
    // first shown.
    rebuild();
}

QString HostedProductScreen::manageAddress() const
{
    if (!tavrel)
        return {};
    // Matrix opens its main url, paperless its separate manage url.
    return m_kind == Kind::Matrix ? tavrel->url.value() : tavrel->manageUrl.value();
}

void HostedProductScreen::rebuild()
{
    if (!tavrel)
        return;
    // Deleting nullptr does nothing, so the first call needs no check.
    delete m_info;
    const QString url = tavrel->url.value();
    m_info = new ProductInfoCard(tavrel->productId.value(), tavrel->productName.value(), tavrel->expire.value(),
                                 tavrel->status.value(), tavrel->price.value(),
                                 url.isEmpty() ? std::nullopt : std::optional<QString>(url), QStringLiteral("/ Monat"),
                                 tavrel->statusRaw.value());
    m_infoSlot->addWidget(m_info);
    // The third value is true whenever a suspension reason is present.
    m_credentials->setValues(tavrel->adminUser.value(), tavrel->adminPassword.value(),
                             tavrel->suspensionReason.value().has_value());
    rebuildGrid();
}

void HostedProductScreen::rebuildGrid()
{
    // Suspension is passed to the grid as a whole; the list of tiles is built the same either way.
    const bool suspended = tavrel && tavrel->suspensionReason.value().has_value();
    QList<ActionButton> actions;
    std::function<void()> backup;
    // While a backup runs, the backup tile is built with an empty callback.
    if (!m_busy)
        backup = [this] { _backup(); };
    actions.append({QStringLiteral("backup"), QStringLiteral("Backup erstellen"), backup, {}});
    const Kind kind = m_kind;
    // Each press creates a fresh backups screen of the same kind; kind is copied, so the lambda
    // holds no pointer to this screen.
    actions.append({QStringLiteral("history"), QStringLiteral("Backups anzeigen"), [kind] {
                        ui::Navigator::instance().pushScreen(kind == Kind::Matrix
                                                                 ? static_cast<QWidget *>(new MatrixBackupsScreen)
                                                                 : new PaperlessBackupsScreen);
                    }, {}});
    // Addresses come from the server: only web pages get a tile.
    const QString address = manageAddress().trimmed();
    // Only an address that isWebAddress accepts adds the "Verwalten" tile.
    if (isWebAddress(address))
        actions.append({QStringLiteral("open_in_new"), QStringLiteral("Verwalten"),
                        [address] { openExternalUrl(address); }, {}});
    // The old grid is deleted before the new one takes its place in the slot.
    delete m_grid;
    m_grid = new ActionGrid(actions, suspended);
    m_gridSlot->addWidget(m_grid);
}

QCoro::Task<void> HostedProductScreen::_backup()
{
    // Taken on the press: the tile takes no second press until the end.
    auto running = busy([this](bool on) {
        m_busy = on;
        // rebuildGrid deletes m_grid, so calling it at once would delete the tile whose tap
        // handler is still running; the deferred call runs after the tap returns. When busy ends
        // the press is long over, so the rebuild happens directly.
        if (on) // later: the tap that got us here comes from a tile of the grid
            QTimer::singleShot(0, this, &HostedProductScreen::rebuildGrid);
        else
            rebuildGrid();
    });
    // The busy guard moves into screens::write, which holds it while the request runs; the German
    // text is handed over as the message for a failed write.
    auto backingUp = screens::write(
        this, std::move(running),
        [kind = m_kind](Tavrel &t) {
            if (kind == Kind::Matrix)
                return t.matrixBackup(t.productId.value());
            return t.paperlessBackup(t.productId.value());
        },
        QStringLiteral("Backup konnte nicht erstellt werden."));
    const auto backedUp = co_await backingUp;
    // On failure the method ends here; only a successful start shows the success alert.
    if (!backedUp.ok())
        co_return;
    ui::showAlert({.type = ui::AlertType::Success,
                   .title = QStringLiteral("Backup gestartet"),
                   .text = QStringLiteral("Das Backup wird im Hintergrund erstellt.")});
}

ProductMatrixScreen::ProductMatrixScreen(QWidget *parent) : HostedProductScreen(Kind::Matrix, parent) {}

ProductWebScreen::ProductWebScreen(QWidget *parent) : HostedProductScreen(Kind::Paperless, parent) {}
