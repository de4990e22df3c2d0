/*
 * The main management page of one root server. Its header, IP card, credentials card and action
 * tiles all mirror the global controller ::tavrel. Each of the controller's listed change signals
 * schedules a single rebuild on the next event-loop turn. The rebuild replaces the header, the IP
 * card and the grid, keeps the one credentials card, and scrolls so the tiles stay under the
 * pointer. Writing actions run through screens::write with setBusyFlag, which also schedules a
 * rebuild, so while busy the grid is built with empty callbacks for the gated tiles.
 */
#include "screens/dashboard/rootserver/product_kvm_screen.h"

#include "clock.h"
#include "main.h"
#include "models/product_type.h"
#include "screens/dashboard/components/product_info_card.h"
#include "screens/dashboard/components/renew_button.h"
#include "screens/dashboard/components/suspension_banner.h"
#include "screens/dashboard/rootserver/kvm_backups_screen.h"
#include "screens/dashboard/rootserver/kvm_firewall_screen.h"
#include "screens/dashboard/rootserver/kvm_metrics_screen.h"
#include "screens/dashboard/rootserver/kvm_schedules_screen.h"
#include "screens/dashboard/rootserver/kvm_ssh_keys_screen.h"
#include "screens/screen_cycle.h"
#include "tavrel.h"
#include "theme/app_theme.h"
#include "theme/icons.h"
#include "ui/navigator.h"
#include "ui/overlays.h"
#include "ui/plain_text.h"
#include "widget/action_grid.h"
#include "widget/credentials_card.h"
#include "widget/external_link.h"
#include "widget/inset_card.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The tooltip doubles as the accessible name, so an icon-only button is still announced.
QToolButton *iconButton(const QString &icon, const QString &tip, const char *name)
{
    auto *b = new QToolButton;
    b->setObjectName(QLatin1String(name));
    b->setIcon(icons::icon(icon, theme::white(0.70), 20));
    b->setIconSize(QSize(20, 20));
    b->setToolTip(tip);
    b->setAccessibleName(tip);
    b->setCursor(Qt::PointingHandCursor);
    b->setAutoRaise(true);
    return b;
}

// Plain text format, so server-supplied text is never read as rich text.
QLabel *selectable(const QString &text, const char *name)
{
    auto *l = new QLabel(text);
    l->setObjectName(QLatin1String(name));
    l->setTextFormat(Qt::PlainText);
    l->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    return l;
}

} // namespace

ProductKvmScreen::ProductKvmScreen(QWidget *parent) : ui::Page(Options{.title = QStringLiteral("RootServer Verwaltung"), .maxWidth = theme::kProductColumn}, parent)
{
    setObjectName(QStringLiteral("productKvmScreen"));
    QVBoxLayout *v = content();
    v->setSpacing(16);
    auto *body = new QWidget;
    m_column = new QVBoxLayout(body);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(16);
    v->addWidget(body);
    // Added once, between the rebuilt column and the credentials card, so rebuilds never move it.
    v->addWidget(new SuspensionBanner);
    // One card for the screen's life: it keeps whether the password shows.
    m_credentials = new CredentialsCard(QString(), QString(), false);
    v->addWidget(m_credentials);
    rebuild();
    // The zero-height spacer at the end is grown only by keepGridAt, when the page is too short to
    // scroll far enough.
    m_slack = new QWidget;
    m_slack->setObjectName(QStringLiteral("kvmScrollRoom"));
    m_slack->setFixedHeight(0);
    v->addWidget(m_slack);

    // Without a controller no signals are connected, and the page keeps the placeholder header
    // from the first rebuild.
    if (Tavrel *t = ::tavrel) {
        for (auto signal : {&Tavrel::productIdChanged, &Tavrel::productNameChanged, &Tavrel::expireChanged,
                            &Tavrel::statusChanged, &Tavrel::statusRawChanged, &Tavrel::priceChanged,
                            &Tavrel::ipChanged, &Tavrel::kvmRootPasswordChanged, &Tavrel::suspensionReasonChanged,
                            &Tavrel::manageUrlChanged})
            connect(t, signal, this, &ProductKvmScreen::scheduleRebuild);
    }
}

// Several signals emitted in the same turn set the pending flag once, so they lead to a single
// rebuild.
void ProductKvmScreen::scheduleRebuild()
{
    if (m_rebuildPending)
        return;
    m_rebuildPending = true;
    QTimer::singleShot(0, this, [this] {
        m_rebuildPending = false;
        rebuild();
    });
}

void ProductKvmScreen::rebuild()
{
    Tavrel *t = ::tavrel;
    QVBoxLayout *v = content();
    // A card that comes or goes above the tiles (the credentials after a
    // password reset) must not move them under the pointer.
    std::optional<int> gridAt;
    // The old position is measured only when there is a visible grid in a scroll area, so the
    // first build and hidden pages never scroll.
    if (m_grid && isVisible() && scrollArea())
        gridAt = m_grid->mapTo(scrollArea()->viewport(), QPoint(0, 0)).y();
    // Header card above the banner (which follows the controller itself).
    delete m_header;
    m_header = t ? new ProductInfoCard(t->productId, t->productName, t->expire, t->status, t->price, std::nullopt,
                                       QStringLiteral("/ Monat"), t->statusRaw)
                 : new QWidget;
    m_header->setObjectName(QStringLiteral("kvmHeader"));
    // The column holds only the header, so it goes in at index 0.
    m_column->insertWidget(0, m_header);

    delete m_ipCard;
    m_ipCard = _buildIpCard();
    _buildCredentialsCard();
    delete m_grid;
    m_grid = buildGrid();

    // Below the banner: IP, credentials, grid, then the renewal button once.
    if (m_ipCard)
        v->insertWidget(v->indexOf(m_credentials), m_ipCard);
    v->insertWidget(v->indexOf(m_credentials) + 1, m_grid);
    // The first rebuild runs before m_slack is added, so the renewal button ends up above the
    // spacer and is never added twice.
    if (!findChild<RenewButton *>())
        v->addWidget(new RenewButton);
    if (gridAt)
        keepGridAt(*gridAt);
}

// Scrolls so the grid's top sits at the viewport y it had before the rebuild.
void ProductKvmScreen::keepGridAt(int y)
{
    QScrollArea *scroll = scrollArea();
    if (!scroll || !scroll->widget() || !m_grid)
        return;
    // Laid out now, not on the next turn: a click waiting in the queue
    // would meet the tiles where they were pushed to. (The credentials card
    // shows and hides itself.)
    for (QWidget *w : {m_header, m_ipCard, static_cast<QWidget *>(m_grid)})
        if (w)
            w->show();
    // The layouts settle through queued requests, each level posting the
    // next one up to the scroll area: run them all now.
    auto settle = [] {
        for (int i = 0; i < 12; ++i)
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    };
    settle();
    QScrollBar *bar = scroll->verticalScrollBar();
    // Example: the bar is at 100, and the grid was at 200 but now sits at 260 in the viewport. The
    // target is 100 + 260 - 200 = 160.
    const int target = bar->value() + m_grid->mapTo(scroll->viewport(), QPoint(0, 0)).y() - y;
    if (target > bar->maximum() && m_slack) {
        // A page shorter than the view must first fill it before it scrolls.
        QWidget *inner = scroll->widget();
        const int end = m_slack->mapTo(inner, QPoint(0, m_slack->height())).y();
        const int margin = inner->layout() ? inner->layout()->contentsMargins().bottom() : 0;
        // The room already below the spacer, inside the inner widget and above its bottom margin,
        // has to be filled too before the scroll maximum can grow. With a target of 160, a maximum
        // of 120 and no unused room, the spacer grows by 40.
        const int unused = qMax(0, inner->height() - margin - end);
        m_slack->setFixedHeight(m_slack->height() + target - bar->maximum() + unused);
        settle();
    }
    bar->setValue(target);
}

QWidget *ProductKvmScreen::_buildIpCard()
{
    Tavrel *t = ::tavrel;
    // No controller or an empty IP means no IP card at all; rebuild then inserts nothing.
    const QString ip = t ? t->ip.value() : QString();
    if (ip.isEmpty())
        return nullptr;
    auto *row = new QWidget;
    auto *h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(12);
    h->addWidget(new ui::IconLabel(QStringLiteral("dns"), 24, theme::kAccent));
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *label = new QLabel(QStringLiteral("IP-Adresse"));
    label->setProperty("muted", true);
    label->setProperty("textStyle", "bodySmall");
    texts->addWidget(label);
    QLabel *address = selectable(ui::oneLineText(ip), "kvmIpText");
    address->setProperty("textStyle", "titleMedium");
    texts->addWidget(address);
    h->addLayout(texts, 1);
    QToolButton *copy = iconButton(QStringLiteral("content_copy"), QStringLiteral("IP-Adresse kopieren"), "kvmCopyIp");
    // The address is captured by value, so the copy button copies the IP this card was built with.
    connect(copy, &QToolButton::clicked, this, [ip] {
        QGuiApplication::clipboard()->setText(ip);
        ui::showToast(QStringLiteral("IP-Adresse kopiert"));
    });
    h->addWidget(copy);
    auto *card = new InsetCard(row);
    card->setObjectName(QStringLiteral("kvmIpCard"));
    return card;
}

void ProductKvmScreen::_buildCredentialsCard()
{
    Tavrel *t = ::tavrel;
    const QString password = t ? t->kvmRootPassword.value() : QString();
    const bool suspended = t && t->suspensionReason.value().has_value();
    // The user is always root; without a password there is no access to
    // show (the card says so while suspended and is gone otherwise).
    m_credentials->setValues(password.isEmpty() ? QString() : QStringLiteral("root"), password, suspended);
}

QString ProductKvmScreen::passwordText() const
{
    return m_credentials->passwordText();
}

bool ProductKvmScreen::isPasswordRevealed() const
{
    return m_credentials->isPasswordShown();
}

ActionGrid *ProductKvmScreen::buildGrid()
{
    Tavrel *t = ::tavrel;
    const bool suspended = t && t->suspensionReason.value().has_value();
    // While busy, a gated tile gets an empty callback. The grid is rebuilt whenever the busy flag
    // changes, so this is checked when the grid is built, not when a tile is clicked.
    auto gated = [this](std::function<void()> fn) { return m_busy ? std::function<void()>() : std::move(fn); };
    // Navigation tiles are not gated, and each click creates a new screen.
    auto push = [](auto make) {
        return [make] { ui::Navigator::instance().pushScreen(make()); };
    };
    QList<ActionButton> actions{
        {QStringLiteral("play_arrow"), QStringLiteral("Starten"), gated([this] { _power(QStringLiteral("start")); }), {}},
        {QStringLiteral("replay"), QStringLiteral("Neustarten"), gated([this] { _power(QStringLiteral("restart")); }), {}},
        {QStringLiteral("stop"), QStringLiteral("Stoppen"), gated([this] { _power(QStringLiteral("stop")); }), theme::kRed},
        {QStringLiteral("power_settings_new"), QStringLiteral("Herunterfahren"),
         gated([this] { _power(QStringLiteral("shutdown")); }), {}},
        {QStringLiteral("backup"), QStringLiteral("Backup erstellen"), gated([this] { _createBackup(); }), {}},
        {QStringLiteral("lock_reset"), QStringLiteral("Passwort zurücksetzen"), gated([this] { _resetPassword(); }), {}},
        {QStringLiteral("vpn_key"), QStringLiteral("SSH-Keys verwalten"), push([] { return new KvmSshKeysScreen; }), {}},
        {QStringLiteral("security"), QStringLiteral("Firewall verwalten"), push([] { return new KvmFirewallScreen; }), {}},
        {QStringLiteral("event_note"), QStringLiteral("Geplante Aufgaben"), push([] { return new KvmSchedulesScreen; }), {}},
        {QStringLiteral("show_chart"), QStringLiteral("Live-Metriken"), push([] { return new KvmMetricsScreen; }), {}},
        {QStringLiteral("history"), QStringLiteral("Backups anzeigen"), push([] { return new KvmBackupsScreen; }), {}},
        {QStringLiteral("terminal"), QStringLiteral("Konsole öffnen"), gated([this] { _openConsole(); }), {}},
    };
    const QString manage = t ? t->manageUrl.value() : QString();
    // The "Verwalten" tile is added only when the controller has a manage URL.
    if (!manage.isEmpty())
        actions.append({QStringLiteral("open_in_new"), QStringLiteral("Verwalten"), [manage] { openExternalUrl(manage); }, {}});
    auto *grid = new ActionGrid(actions, suspended);
    grid->setObjectName(QStringLiteral("kvmActions"));
    return grid;
}

void ProductKvmScreen::setBusyFlag(bool on)
{
    // Repeating the current value schedules no rebuild.
    if (m_busy == on)
        return;
    m_busy = on;
    scheduleRebuild();
}

namespace {

// A power action and, after it succeeded, the server's data again two
// seconds later: only for this server, and only while someone looks at it.
QCoro::Task<bool> powerThenReload(Tavrel *controller, ui::Page *screen, QString id, QString action)
{
    // Guards taken before the first await.
    const QPointer<Tavrel> t(controller);
    const QPointer<ui::Page> page(screen);
    const bool ok = co_await t->kvmPower(id, action);
    if (ok) {
        co_await timing::sleep(2000);
        if (page && page->isOpen() && t && t->productId.value() == id)
            co_await t->getProductData(id, product_type::name(t->productType));
    }
    // The result is the power call's own result; the reload that follows does not change it.
    co_return ok;
}

// A new password and, when set, the server's data again; a fresh password is
// never shown in clear without asking.
QCoro::Task<std::optional<QString>> resetThenReload(Tavrel *controller, ProductKvmScreen *screen, QString id)
{
    const QPointer<Tavrel> t(controller);
    const QPointer<ProductKvmScreen> page(screen);
    const std::optional<QString> password = co_await t->kvmResetPassword(id);
    if (password) {
        if (page)
            page->hidePassword();
        // The data is reloaded only for the server that was reset, and only while its page is
        // open.
        if (page && page->isOpen() && t && t->productId.value() == id)
            co_await t->getProductData(id, product_type::name(t->productType));
    }
    co_return password;
}

} // namespace

QCoro::Task<void> ProductKvmScreen::_power(QString action)
{
    // A second action is ignored while one is still running.
    if (m_busy)
        co_return;
    auto writing = screens::write(
        this, busy([this](bool on) { setBusyFlag(on); }),
        [page = this, action](Tavrel &t) { return powerThenReload(&t, page, t.productId, action); },
        QStringLiteral("Aktion konnte nicht ausgeführt werden."));
    co_await writing;
}

QCoro::Task<void> ProductKvmScreen::_createBackup()
{
    if (m_busy)
        co_return;
    auto startedTask = screens::write(
        this, busy([this](bool on) { setBusyFlag(on); }), [](Tavrel &t) { return t.kvmBackup(t.productId); },
        QStringLiteral("Backup konnte nicht gestartet werden."));
    const auto started = co_await startedTask;
    if (!started.ok())
        co_return;
    ui::showAlert({.type = ui::AlertType::Success,
                   .title = QStringLiteral("Backup gestartet"),
                   .text = QStringLiteral("Das Backup wird im Hintergrund erstellt.")});
}

void ProductKvmScreen::hidePassword()
{
    m_credentials->setPasswordShown(false);
}

QCoro::Task<void> ProductKvmScreen::_resetPassword()
{
    if (m_busy)
        co_return;
    auto resetTask = screens::write(
        this, busy([this](bool on) { setBusyFlag(on); }),
        [page = this](Tavrel &t) { return resetThenReload(&t, page, t.productId); },
        QStringLiteral("Passwort konnte nicht zurückgesetzt werden."));
    const auto reset = co_await resetTask;
    if (!reset.ok())
        co_return;
    // Hidden again after the reload, and the rebuild then fills the credentials card with the new
    // password.
    m_credentials->setPasswordShown(false);
    scheduleRebuild();
    ui::showToast(QStringLiteral("Neues Passwort gesetzt, unten unter der IP sichtbar."));
}

QCoro::Task<void> ProductKvmScreen::_openConsole()
{
    if (m_busy)
        co_return;
    const QString fallback = QStringLiteral("Konsole konnte nicht geöffnet werden.");
    auto addressTask = screens::write(
        this, busy([this](bool on) { setBusyFlag(on); }), [](Tavrel &t) { return t.getKvmConsoleUrl(t.productId); },
        fallback, screens::ErrorText::none);
    // Errors are not shown as text here, and a success without an opened page shows the fallback
    // message.
    const auto address = co_await addressTask;
    // Only web pages go to the browser; anything else counts as no address.
    if (address.ok() && !openExternalUrl(*address.result))
        showError(std::nullopt, fallback);
}
