#include "screens/dashboard/gameserver/gameserver_network_screen.h"

#include "screens/dashboard/gameserver/components/tool_cards.h"
#include "main.h"
#include "tavrel.h"
#include "theme/app_theme.h"
#include "ui/controls.h"
#include "ui/overlays.h"

#include <QVBoxLayout>

using gameserver_tools::attributeField;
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
    m_list->setContentMargins(QMargins(16, 16, 16, 88));
    m_list->setMaxContentWidth(theme::kListColumn);
    // No empty message: an empty list is an empty area.
    auto *none = new QWidget;
    none->setFixedHeight(0);
    m_list->setHeader(none);
    content()->addWidget(m_list, 1);
    m_add = new ui::FloatingAddButton(this, QStringLiteral("Adresse hinzufügen"));
    m_add->setObjectName(QStringLiteral("networkAdd"));
    connect(m_add, &QPushButton::clicked, this, [this] { _assign(); });
    connect(m_list, &CardList::refreshRequested, this, [this] { _load(); });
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
    QPointer<GameServerNetworkScreen> self(this);
    const int load = m_list->setLoading();
    QPointer<Tavrel> t(::tavrel);
    std::optional<nlohmann::ordered_json> reply;
    if (t)
        reply = co_await t->getGameServerAllocations(t->productId.value());
    if (!self || !m_list->isLatestLoad(load))
        co_return;
    m_allocations.clear();
    if (reply && reply->is_array()) {
        for (const auto &element : *reply) {
            Allocation a;
            a.id = gameserver_tools::idOf(attributeField(element, "id"));
            const auto *alias = attributeField(element, "ip_alias");
            a.address = gameserver_tools::textFormOf(alias ? alias : attributeField(element, "ip"))
                        + QLatin1Char(':') + gameserver_tools::textFormOf(attributeField(element, "port"));
            a.note = gameserver_tools::textFormOf(attributeField(element, "notes"));
            a.primary = gameserver_tools::isTrue(attributeField(element, "is_default"));
            m_allocations << a;
        }
    }
    rebuild();
    if (!reply)
        m_list->setFailed(QStringLiteral("Netzwerkdaten konnten nicht geladen werden."));
    else
        m_list->showRows();
}

QCoro::Task<void> GameServerNetworkScreen::write(std::function<QCoro::Task<bool>(Tavrel &)> call, QString fallback)
{
    QPointer<GameServerNetworkScreen> self(this);
    QPointer<Tavrel> t(::tavrel);
    if (!t || m_busy)
        co_return;
    setBusy(true);
    const bool ok = co_await call(*t);
    if (!self)
        co_return;
    setBusy(false);
    if (ok)
        co_await _load();
    else
        showError(t ? t->lastError : std::nullopt, fallback);
}

QCoro::Task<void> GameServerNetworkScreen::_assign()
{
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
