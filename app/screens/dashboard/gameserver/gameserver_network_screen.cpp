/*
 * Loads the current game server's network allocations into a card list and offers three writes on
 * them: assign a new address, make one primary, remove one. _load fills m_allocations from the
 * reply, and rebuild turns that list into cards. Each write goes through write(), which drops
 * calls while m_busy is set, shows the busy state through setBusy, and reloads the list after a
 * success. Card actions carry the allocation id as their key, and the constructor's handler parses
 * that key back into the integer the calls need.
 */
#include "screens/dashboard/gameserver/gameserver_network_screen.h"

#include "api/reply.h"
#include "main.h"
#include "screens/dashboard/gameserver/components/tool_cards.h"
#include "screens/screen_cycle.h"
#include "tavrel.h"
#include "theme/app_theme.h"
#include "ui/controls.h"
#include "ui/overlays.h"

#include <QVBoxLayout>

using gameserver_tools::Card;
using gameserver_tools::CardAction;
using gameserver_tools::CardList;

GameServerNetworkScreen::GameServerNetworkScreen(QWidget *parent)
    : ui::Page(Options{.title = QStringLiteral("Netzwerk"), .maxWidth = 0, .scrolls = false, .margins = {0, 0, 0, 0}},
               parent)
{
    setObjectName(QStringLiteral("gameServerNetworkScreen"));
    m_list = new CardList;
    m_list->setObjectName(QStringLiteral("networkList"));
    // The bottom margin is larger than the others, which leaves extra room below the last card.
    m_list->setContentMargins(QMargins(16, 16, 16, 88));
    m_list->setMaxContentWidth(theme::kListColumn);
    m_list->setFailedMessage(QStringLiteral("Netzwerkdaten konnten nicht geladen werden."));
    // No empty message: an empty list is an empty area.
    auto *none = new QWidget;
    none->setFixedHeight(0);
    m_list->setHeader(none);
    content()->addWidget(m_list, 1);
    m_add = new ui::FloatingAddButton(this, QStringLiteral("Adresse hinzufügen"));
    m_add->setObjectName(QStringLiteral("networkAdd"));
    connect(m_add, &QPushButton::clicked, this, [this] { _assign(); });
    connect(m_list, &CardList::refreshRequested, this, [this] { _load(); });
    // Cards without an id have keys like "#2". These fail toLongLong, so their actions are
    // ignored. A key such as "17" yields id 17 and reaches _setPrimary or _delete.
    connect(m_list, &CardList::actionTriggered, this, [this](const QString &key, const QString &action, int) {
        bool ok = false;
        const qint64 id = key.toLongLong(&ok);
        if (!ok || id <= 0)
            return;
        if (action == QLatin1String("primary"))
            _setPrimary(id);
        else if (action == QLatin1String("delete"))
            _delete(id);
    });
    _load();
}

// Rebuilds the cards so their actions take the new busy flag, and toggles the add button the same
// way.
void GameServerNetworkScreen::setBusy(bool busy)
{
    m_busy = busy;
    m_add->setEnabled(!busy);
    rebuild();
}

void GameServerNetworkScreen::rebuild()
{
    QList<Card> cards;
    cards.reserve(m_allocations.size());
    for (int i = 0; i < m_allocations.size(); ++i) {
        const Allocation &a = m_allocations.at(i);
        Card c;
        // Keys of cards without an id can't clash with the numeric ones.
        c.key = a.id ? QString::number(*a.id) : QStringLiteral("#%1").arg(i);
        c.icon = a.primary ? QStringLiteral("star") : QStringLiteral("lan");
        c.iconColor = a.primary ? theme::kAmber : theme::white(0.54);
        c.title = a.address;
        c.subtitle = a.note;
        // The calls need the integer id: a card without one offers nothing.
        if (!a.primary && a.id)
            c.actions << CardAction{QStringLiteral("primary"), QStringLiteral("star_border"),
                                    QStringLiteral("Als primär festlegen"), !m_busy}
                      << CardAction{QStringLiteral("delete"), QStringLiteral("delete_outline"),
                                    QStringLiteral("Entfernen"), !m_busy};
        cards << c;
    }
    m_list->cards()->setRows(cards);
}

QCoro::Task<void> GameServerNetworkScreen::_load()
{
    // Runs the fetch through loadList with the list widget, then parses the reply. A reply that is
    // not an array leaves an empty list.
    auto loading = screens::loadList(
        this, m_list, [](Tavrel &t) { return t.getGameServerAllocations(t.productId.value()); },
        [this](const nlohmann::ordered_json &reply) {
            m_allocations.clear();
            if (reply.is_array()) {
                for (const auto &element : reply) {
                    Allocation a;
                    a.id = api::positiveIdOf(api::attributeOf(element, "id"));
                    const auto *alias = api::attributeOf(element, "ip_alias");
                    a.address = api::fieldTextOf(alias ? alias : api::attributeOf(element, "ip")) + QLatin1Char(':')
                                + api::fieldTextOf(api::attributeOf(element, "port"));
                    a.note = api::fieldTextOf(api::attributeOf(element, "notes"));
                    a.primary = api::isTrue(api::attributeOf(element, "is_default"));
                    m_allocations << a;
                }
            }
            rebuild();
        });
    co_await loading;
}

QCoro::Task<void> GameServerNetworkScreen::write(std::function<QCoro::Task<bool>(Tavrel &)> call, QString fallback)
{
    // A second write started while one runs is dropped, not queued.
    if (m_busy)
        co_return;
    // The busy callback calls setBusy, so the cards lose their action state and the add button is
    // disabled until the write ends.
    auto writing = screens::write(this, busy([this](bool on) { setBusy(on); }), std::move(call), std::move(fallback));
    const auto written = co_await writing;
    // Only a successful write reloads. A failed one leaves the current cards as they were.
    if (written.ok())
        co_await _load();
}

QCoro::Task<void> GameServerNetworkScreen::_assign()
{
    // Each public write only picks the controller call and the fallback error text; guarding and
    // reloading live in write().
    return write([](Tavrel &t) { return t.assignGameServerAllocation(t.productId.value()); },
                 QStringLiteral("Es konnte keine neue Adresse zugewiesen werden."));
}

QCoro::Task<void> GameServerNetworkScreen::_setPrimary(qint64 allocationId)
{
    return write([allocationId](Tavrel &t) {
        return t.setPrimaryGameServerAllocation(t.productId.value(), allocationId);
    }, QStringLiteral("Konnte nicht als primär gesetzt werden."));
}

QCoro::Task<void> GameServerNetworkScreen::_delete(qint64 allocationId)
{
    return write([allocationId](Tavrel &t) {
        return t.deleteGameServerAllocation(t.productId.value(), allocationId);
    }, QStringLiteral("Adresse konnte nicht entfernt werden."));
}
