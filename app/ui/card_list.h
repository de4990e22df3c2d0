#pragma once
// The painted card list of the tool screens: each card an icon badge (or a
// short text on a tinted box), a bold title with up to two lines below it,
// icon buttons and a switch at the right, and optionally indented lines with
// small buttons and a text button below a divider. Only the cards in view are
// painted; each card is as tall as its content.
//
// Mouse: a click on a button or the switch presses it, elsewhere on the card
// opens the card; a long press (or the context menu) holds it; a pull on the
// list cancels a pending long press.
// Keys: Up/Down move between cards; Tab and Shift+Tab move through the card
// and then its enabled buttons (with a focus ring) before the next card;
// Enter and Space press the focused button or open the card. No key deletes:
// only a card's own button does.

#include "ui/list_view.h"
#include "ui/row_model.h"

#include <QColor>
#include <QList>
#include <QPoint>
#include <QString>

#include <functional>
#include <optional>

class QTimer;

namespace ui {

struct CardAction {
    QString id;
    QString icon;
    QString tooltip;
    bool enabled = true;
    int size = 20;
    // A switch in place of an icon button; checked is its state.
    bool isSwitch = false;
    bool checked = false;
    bool operator==(const CardAction &) const = default;
};

struct CardLine {
    QString text;
    QList<CardAction> actions; // small, at the right
    bool operator==(const CardLine &) const = default;
};

struct Card {
    QString key;
    QString icon;      // empty with badgeText set: a text badge
    QString badgeText;
    QColor iconColor;
    QString title;
    QString subtitle;
    bool monoSubtitle = false;
    QString footnote;  // fainter, below the subtitle
    QColor background;
    bool outlined = false; // a border and rounder corners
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

class CardList : public ListView {
    Q_OBJECT
public:
    explicit CardList(QWidget *parent = nullptr);

    // The list's own cards, keyed by Card::key.
    RowModel<Card> *cards() const { return m_model; }
    // Another model instead, whose rows give their card through source.
    void setCardSource(QAbstractItemModel *model, std::function<Card(const QModelIndex &)> source);
    Card cardAt(int row) const;
    int rowOfKey(const QString &key) const;

    // Delete on the current card presses its action with this id.

    // The button's rectangle in the rows view's coordinates; empty when the
    // card or button is not there.
    QRect actionRect(const QString &key, const QString &action, int line = -1) const;
    QRect cardRect(const QString &key) const;
    // Where the card's badge is painted, in the rows view's coordinates.
    QRect badgeRect(const QString &key) const;
    // The width the list's text badges share: its widest badge text's, so
    // the titles beside them line up.
    int textBadgeWidth() const;
    // The keyboard's place on the current card: the card itself or one of
    // its enabled buttons.
    CardHit focusedAction() const;

    // badgeWidth: the list's shared text badge width (0: the card's own).
    static QRect badgeRectIn(const Card &card, const QRect &rect, int badgeWidth = 0);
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
    void cancelHold();
    bool moveStop(bool forward);
    void trigger(const QString &key, const CardHit &hit);
    void watchBadges(QAbstractItemModel *model);

    RowModel<Card> *m_model;
    std::function<Card(const QModelIndex &)> m_source;
    std::optional<CardHit> m_pendingHit;
    QPoint m_pressPos;
    QTimer *m_holdTimer;
    bool m_held = false;
    int m_stop = -1;
    mutable int m_badgeWidth = -1; // -1: to be measured again
};

} // namespace ui
