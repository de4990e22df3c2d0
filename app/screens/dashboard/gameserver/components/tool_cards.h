#pragma once
// The painted cards of the game-server tool lists (files, backups, network,
// schedules): an icon badge, a title with a line below it, icon buttons on
// the right, and optionally indented lines with small buttons and a text
// button below a divider. Only the cards in view are painted; the buttons
// are hit areas of the painted card, not widgets.

#include "ui/list_view.h"
#include "ui/row_model.h"

#include <QColor>
#include <QList>
#include <QPointer>
#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

class QTimer;

namespace gameserver_tools {

struct CardAction {
    QString id;
    QString icon;
    QString tooltip;
    bool enabled = true;
    int size = 20;
    bool operator==(const CardAction &) const = default;
};

struct CardLine {
    QString text;
    QList<CardAction> actions; // small, at the right
    bool operator==(const CardLine &) const = default;
};

struct Card {
    QString key;
    QString icon;
    QColor iconColor;
    QString title;
    QString subtitle;
    bool monoSubtitle = false;
    QColor background;
    QList<CardAction> actions;
    QList<CardLine> lines;
    // The text button below the lines; none when its id is empty.
    CardAction footer;
    bool operator==(const Card &) const = default;
};

// Where something is on a painted card.
struct CardHit {
    QString action; // empty: the card itself
    int line = -1;  // the line of a line's button, -1 otherwise
    bool enabled = true;
};

// The list view over cards; emits what was pressed.
class CardList : public ui::ListView {
    Q_OBJECT
public:
    explicit CardList(bool uniformHeights, QWidget *parent = nullptr);

    ui::RowModel<Card> *cards() const { return m_model; }
    // The button's rectangle in the rows view's coordinates; empty when the
    // card or button is not there.
    QRect actionRect(const QString &key, const QString &action, int line = -1) const;
    QRect cardRect(const QString &key) const;

    static CardHit hitTest(const Card &card, const QRect &rect, const QPoint &pos);
    static QRect actionRectIn(const Card &card, const QRect &rect, const QString &action, int line);
    static int heightFor(const Card &card);

signals:
    void actionTriggered(const QString &key, const QString &action, int line);
    void cardActivated(const QString &key);
    // A long press or the context menu (right click) on a card.
    void cardHeld(const QString &key);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void onActivated(const QModelIndex &index);

    ui::RowModel<Card> *m_model;
    std::optional<CardHit> m_pendingHit;
    QPoint m_pressPos;
    QTimer *m_holdTimer;
    bool m_held = false;
};

// The JSON reading rules of the tool screens.
using Json = nlohmann::ordered_json;
// The member, read from attributes when the element has an attributes map;
// nullptr when absent, null, or the element is no map.
const Json *attributeField(const Json &element, const char *key);
// The member of the element itself; nullptr when absent or null.
const Json *plainField(const Json &element, const char *key);
// A positive integer id (a JSON integer or a text of digits); none otherwise.
std::optional<qint64> idOf(const Json *value);
// A JSON true (or the number 1).
bool isTrue(const Json *value);
// The text form, or the fallback when absent.
QString textFormOf(const Json *value, const QString &fallback = QString());
// A number or numeric text; none otherwise.
std::optional<double> numberOf(const Json *value);

} // namespace gameserver_tools
