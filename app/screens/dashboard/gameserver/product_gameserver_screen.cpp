/*
 * Game-server product page: an info card, a suspension banner, a grid of power and tool actions,
 * and a renew button. The card and the grid sit in their own layout slots, so rebuild and
 * rebuildGrid can swap in fresh widgets whenever busy or suspension state changes. Power actions
 * and renaming run through screens::write, which toggles m_busy; while it is set, the power and
 * rename tiles get no callback. After success both reload the product data, but only if the same
 * product is still current.
 */
#include "screens/dashboard/gameserver/product_gameserver_screen.h"

#include "main.h"
#include "models/product_type.h"
#include "screens/dashboard/components/product_info_card.h"
#include "screens/dashboard/components/renew_button.h"
#include "screens/dashboard/components/suspension_banner.h"
#include "screens/dashboard/gameserver/game_server_console_screen.h"
#include "screens/dashboard/gameserver/game_server_reinstall_screen.h"
#include "screens/dashboard/gameserver/gameserver_tools.h"
#include "screens/screen_cycle.h"
#include "tavrel.h"
#include "theme/app_theme.h"
#include "ui/clock.h"
#include "ui/navigator.h"
#include "ui/overlays.h"
#include "widget/action_grid.h"

#include <QVBoxLayout>


ProductGameserverScreen::ProductGameserverScreen(QWidget *parent)
    : ui::Page(Options{.title = QStringLiteral("GameServer Verwaltung"), .maxWidth = theme::kProductColumn}, parent)
{
    setObjectName(QStringLiteral("productGameserverScreen"));
    QVBoxLayout *v = content();
    v->setSpacing(16);
    // The card and the grid each sit in a slot layout, so they can be replaced in place without
    // disturbing the banner and the button around them.
    m_cardSlot = new QVBoxLayout;
    m_cardSlot->setContentsMargins(0, 0, 0, 0);
    v->addLayout(m_cardSlot);
    v->addWidget(new SuspensionBanner);
    m_gridSlot = new QVBoxLayout;
    m_gridSlot->setContentsMargins(0, 0, 0, 0);
    v->addLayout(m_gridSlot);
    v->addWidget(new RenewButton);
    v->addStretch();
    if (::tavrel)
        connect(::tavrel, &Tavrel::suspensionReasonChanged, this, &ProductGameserverScreen::rebuildGrid);
    rebuild();
}

ProductInfoCard *ProductGameserverScreen::buildInfos() const
{
    Tavrel *t = ::tavrel;
    // Without a controller the card shows empty texts, an unknown status and price 0.
    if (!t)
        return new ProductInfoCard(QString(), QString(), QString(), ProductStatus::unknown, 0, std::nullopt,
                                   QStringLiteral("/ Monat"), QString());
    return new ProductInfoCard(t->productId.value(), t->productName.value(), t->expire.value(), t->status.value(),
                               t->price.value(), std::nullopt, QStringLiteral("/ Monat"), t->statusRaw.value());
}

void ProductGameserverScreen::rebuild()
{
    ProductInfoCard *card = buildInfos();
    card->setObjectName(QStringLiteral("productInfoCard"));
    if (m_card) {
        // replaceWidget hands back the layout item of the old card, which is deleted here. The
        // widget itself goes through deleteLater because this can run inside one of its own
        // signals.
        delete m_cardSlot->replaceWidget(m_card, card);
        m_card->deleteLater();
    } else {
        m_cardSlot->addWidget(card);
    }
    m_card = card;
    rebuildGrid();
}

void ProductGameserverScreen::openTool(QWidget *screen)
{
    // Tools that are not there yet open nothing.
    if (screen)
        ui::Navigator::instance().pushScreen(screen);
}

void ProductGameserverScreen::rebuildGrid()
{
    const bool busy = m_busy;
    // While busy, every power tile gets an empty callback. Tool tiles keep theirs, so tools still
    // open during a power action.
    auto power = [this, busy](const char *action) -> std::function<void()> {
        if (busy)
            return {};
        const QString text = QString::fromLatin1(action);
        return [this, text] { _power(text); };
    };
    const QColor accent = theme::kAccent;
    const QColor red = theme::kRed;
    QList<ActionButton> actions{
        {QStringLiteral("play_arrow"), QStringLiteral("Starten"), power("start"), accent},
        {QStringLiteral("replay"), QStringLiteral("Neustarten"), power("restart"), accent},
        {QStringLiteral("stop"), QStringLiteral("Stoppen"), power("stop"), accent},
        {QStringLiteral("power_settings_new"), QStringLiteral("Erzwingen (Kill)"), power("kill"), red},
        {QStringLiteral("terminal"), QStringLiteral("Konsole öffnen"), [this] { openTool(new GameServerConsoleScreen); },
         accent},
        {QStringLiteral("folder"), QStringLiteral("Dateien verwalten"),
         [this] { openTool(gameserver_screens::createFilesScreen(QStringLiteral("/"))); }, accent},
        {QStringLiteral("backup"), QStringLiteral("Backups verwalten"),
         [this] { openTool(gameserver_screens::createBackupsScreen()); }, accent},
        {QStringLiteral("lan"), QStringLiteral("Netzwerk verwalten"),
         [this] { openTool(gameserver_screens::createNetworkScreen()); }, accent},
        {QStringLiteral("edit"), QStringLiteral("Servername ändern"),
         busy ? std::function<void()>() : std::function<void()>([this] { _editDisplayName(); }), accent},
        {QStringLiteral("schedule"), QStringLiteral("Zeitpläne verwalten"),
         [this] { openTool(gameserver_screens::createSchedulesScreen()); }, accent},
        {QStringLiteral("restart_alt"), QStringLiteral("Neuinstallation"),
         [this] { openTool(new GameServerReinstallScreen); }, red},
    };
    // Suspended means the controller holds a suspension reason; the grid receives that flag.
    const bool suspended = ::tavrel && ::tavrel->suspensionReason.value().has_value();
    auto *grid = new ActionGrid(actions, suspended);
    grid->setObjectName(QStringLiteral("gameserverActions"));
    if (m_grid) {
        delete m_gridSlot->replaceWidget(m_grid, grid);
        m_grid->deleteLater();
    } else {
        m_gridSlot->addWidget(grid);
    }
    m_grid = grid;
}

namespace {

// A power action and, after it succeeded, the product's data again two
// seconds later: also when the screen was closed meanwhile, but never over
// another product opened since.
QCoro::Task<bool> powerThenReload(Tavrel *controller, QString productId, QString typeName, QString action)
{
    const QPointer<Tavrel> t(controller);
    // The QPointer is dereferenced before this await, and it is checked again after each later
    // await.
    const bool ok = co_await t->gameServerPower(productId, action);
    if (ok) {
        // Waits two seconds. The reload then runs only if the controller still exists and the same
        // product id and type are current; a different product opened since is left untouched.
        co_await ui::clock::sleep(2000);
        if (t && t->productId.value() == productId && product_type::name(t->productType.value()) == typeName)
            co_await t->getProductData(productId, typeName);
    }
    co_return ok;
}

// The new name and, when it was saved, the product's data again while it is
// still the current product.
QCoro::Task<bool> renameThenReload(Tavrel *controller, QString productId, QString typeName, QString name)
{
    const QPointer<Tavrel> t(controller);
    const bool ok = co_await t->updateGameServerDisplayName(productId, name);
    // Reloads only while the product id is unchanged. Unlike the power path, it does not wait
    // first.
    if (ok && t && t->productId.value() == productId)
        co_await t->getProductData(productId, typeName);
    co_return ok;
}

} // namespace

QCoro::Task<void> ProductGameserverScreen::_power(QString action)
{
    auto powering = screens::write(
        this, busy([this](bool on) {
            m_busy = on;
            rebuild();
        }),
        [action](Tavrel &t) {
            return powerThenReload(&t, t.productId.value(), product_type::name(t.productType.value()), action);
        },
        QStringLiteral("Aktion konnte nicht ausgeführt werden."), screens::ErrorText::none);
    co_await powering;
}

QCoro::Task<void> ProductGameserverScreen::_editDisplayName()
{
    // The prompt awaits user input, during which the screen may be destroyed; self is checked once
    // it returns.
    QPointer<ProductGameserverScreen> self(this);
    if (!tavrel)
        co_return;

    ui::TextPromptOptions options;
    options.title = QStringLiteral("Servername");
    options.hint = QStringLiteral("Servername");
    // The prompt starts with the current product name.
    options.text = tavrel->productName.value();
    options.confirmText = QStringLiteral("Speichern");
    options.inputName = QStringLiteral("displayNameInput");
    options.confirmName = QStringLiteral("displayNameSave");
    options.cancelName = QStringLiteral("displayNameCancel");
    QCoro::Task<std::optional<QString>> prompt = ui::promptText(options);
    const std::optional<QString> result = co_await std::move(prompt);
    // The prompt is modal: a page only left meanwhile still saves.
    if (!self || !result || !tavrel)
        co_return;

    const QString name = *result;
    auto renaming = screens::write(
        this, busy([this](bool on) {
            m_busy = on;
            // Turning busy on only needs the grid to lose its rename tile callback. Turning it off
            // rebuilds the card too, which reads the product name again from the controller.
            if (on)
                rebuildGrid();
            else
                rebuild();
        }),
        [name](Tavrel &t) {
            return renameThenReload(&t, t.productId.value(), product_type::name(t.productType.value()), name);
        },
        QStringLiteral("Servername konnte nicht gespeichert werden."));
    co_await renaming;
}
