/*
 * Shows a list of cards, each a rounded tile with an icon or text badge, up to three lines of text
 * and right-aligned buttons or switches, plus an optional lower part of text lines with small
 * buttons and a footer link. Free layout functions derive every rectangle from a Card and its row
 * rectangle, so painting, hit testing, focus rings and the public rect queries all agree.
 * CardDelegate paints and sizes rows by asking CardList, which reads cards from its own RowModel
 * or, through a source function, from an outside model. An event filter on the rows view turns
 * presses, releases, long holds, Tab and Enter into activations, held signals and action triggers.
 */
#include "ui/card_list.h"

#include "theme/app_theme.h"
#include "theme/icons.h"
#include "ui/clock.h"
#include "ui/controls.h"
#include "ui/plain_text.h"
#include "ui/text_width.h"

#include <QAbstractItemDelegate>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QTimer>
#include <QToolTip>

namespace ui {

namespace {

// Layout sizes in pixels: the badge and top buttons are squares, each lower line is kLineHeight
// tall with kLineButton buttons, and kHoldMs is the long-press delay before clock scaling.
constexpr int kBadge = 40;
constexpr int kButton = 36;
constexpr int kSwitchW = 52;
constexpr int kSwitchH = 32;
constexpr int kGap = 4;
constexpr int kLineHeight = 28;
constexpr int kLineButton = 24;
constexpr int kFooterHeight = 34;
constexpr int kIndent = kBadge + 12;
constexpr int kHoldMs = 500;

// The padding also feeds heightFor, so an outlined card is 4 px taller than a plain one with the
// same content.
int padOf(const Card &card) { return card.outlined ? 14 : 12; }

QFont titleFont() { return theme::font(theme::kBodyFamily, 700, 15); }
// The monospace subtitle asks for the generic family with a Monospace style hint and leaves the
// choice of face to the platform.
QFont subtitleFont(bool mono)
{
    if (!mono)
        return theme::font(theme::kBodyFamily, 400, 12);
    QFont f(QStringLiteral("monospace"));
    f.setStyleHint(QFont::Monospace);
    f.setPixelSize(12);
    return f;
}
QFont footnoteFont() { return theme::font(theme::kBodyFamily, 400, 11); }
QFont badgeFont() { return theme::font(theme::kBodyFamily, 700, 12); }
QFont lineFont() { return theme::font(theme::kBodyFamily, 400, 13); }
QFont footerFont() { return theme::font(theme::kBodyFamily, 600, 13); }

// The title, then 2 px and one line each for a subtitle and a footnote when present; topHeight
// takes the larger of this and the 40 px badge.
int textHeight(const Card &card)
{
    int h = QFontMetrics(titleFont()).height();
    if (!card.subtitle.isEmpty())
        h += 2 + QFontMetrics(subtitleFont(card.monoSubtitle)).height();
    if (!card.footnote.isEmpty())
        h += 2 + QFontMetrics(footnoteFont()).height();
    return h;
}

int topHeight(const Card &card)
{
    return qMax(kBadge, textHeight(card));
}

// The divider and lower part appear when there is at least one line, or a footer with an id.
bool hasLower(const Card &card)
{
    return !card.lines.isEmpty() || !card.footer.id.isEmpty();
}

QRect contentOf(const Card &card, const QRect &rect)
{
    const int pad = padOf(card);
    return rect.adjusted(pad, pad, -pad, -pad);
}

bool hasTextBadge(const Card &card)
{
    return card.icon.isEmpty() && !card.badgeText.isEmpty();
}

// A text badge is its one-line text plus 8 px on each side, never narrower than the square; 30 px
// of text gives 46, and 20 px gives 40.
int textBadgeWidthOf(const QString &text)
{
    return qMax(kBadge, textWidth(badgeFont(), oneLineText(text)) + 16);
}

// An icon badge is square; a text badge is as wide as the list's widest
// (shared, when given) or its own text.
QRect badgeOf(const Card &card, const QRect &c, int shared)
{
    int width = kBadge;
    if (hasTextBadge(card))
        width = qMax(shared, textBadgeWidthOf(card.badgeText));
    // The badge is centred vertically in the top band; with a 48 px text block it sits 4 px down.
    return QRect(c.left(), c.top() + (topHeight(card) - kBadge) / 2, width, kBadge);
}

// The top of the lower part (below the divider).
int lowerTop(const Card &card, const QRect &c)
{
    // Below the top band come a 10 px gap, the 1 px divider and 6 px before the first line, the
    // same 17 px that heightFor adds.
    return c.top() + topHeight(card) + 10 + 1 + 6;
}

QRect footerRect(const Card &card, const QRect &c)
{
    // The footer sits under the last line; its width is 8 px, the 16 px icon, 6 px, the text and 8
    // px, and it starts 8 px left of the indent so its icon begins where line text does.
    const int top = lowerTop(card, c) + int(card.lines.size()) * kLineHeight;
    const int width = 16 + 6 + textWidth(footerFont(), card.footer.tooltip) + 16;
    return QRect(c.left() + kIndent - 8, top + 2, width, kFooterHeight - 4);
}

// The buttons and the switch of the top part, right-aligned in list order.
QRect topActionRect(const Card &card, const QRect &c, int i)
{
    // Walks from the last action, which sits flush right, leftward with kGap between; two buttons
    // against an edge at 300 put action 1 at x 264 and action 0 at 224. An index out of range
    // gives an empty rect.
    int right = c.right() + 1;
    for (int k = int(card.actions.size()) - 1; k >= 0; --k) {
        const CardAction &a = card.actions.at(k);
        const int w = a.isSwitch ? kSwitchW : kButton;
        const int h = a.isSwitch ? kSwitchH : kButton;
        const QRect r(right - w, c.top() + (topHeight(card) - h) / 2, w, h);
        if (k == i)
            return r;
        right -= w + kGap;
    }
    return {};
}

QRect lineActionRect(const Card &card, const QRect &c, int line, int i)
{
    const CardLine &l = card.lines.at(line);
    const int top = lowerTop(card, c) + line * kLineHeight + (kLineHeight - kLineButton) / 2;
    // Line buttons pack from the right and reach 4 px past the content edge into the padding; with
    // three buttons and the edge at 300, button 0 starts at 232.
    const int right = c.right() + 1 + 4 - (int(l.actions.size()) - i) * kLineButton;
    return QRect(right, top, kLineButton, kLineButton);
}

// A negative line means the top row or the footer; otherwise only that line's buttons are
// searched. An unknown id or line gives an empty rect.
QRect rectOf(const Card &card, const QRect &rect, const QString &action, int line)
{
    const QRect c = contentOf(card, rect);
    if (line < 0) {
        for (int i = 0; i < card.actions.size(); ++i)
            if (card.actions.at(i).id == action)
                return topActionRect(card, c, i);
        if (hasLower(card) && !card.footer.id.isEmpty() && card.footer.id == action)
            return footerRect(card, c);
        return {};
    }
    if (line >= card.lines.size())
        return {};
    for (int i = 0; i < card.lines.at(line).actions.size(); ++i)
        if (card.lines.at(line).actions.at(i).id == action)
            return lineActionRect(card, c, line, i);
    return {};
}

// What Tab stops at on a card after the card itself: its enabled buttons.
QList<CardHit> stopsOf(const Card &card)
{
    // The list order is the Tab order: top actions left to right, then each line's buttons, then
    // the footer. Disabled ones are left out, so indices into the list shift when an action's
    // enabled state changes.
    QList<CardHit> stops;
    for (const CardAction &a : card.actions)
        if (a.enabled)
            stops.append({a.id, -1, true});
    for (int l = 0; l < card.lines.size(); ++l)
        for (const CardAction &a : card.lines.at(l).actions)
            if (a.enabled)
                stops.append({a.id, l, true});
    if (!card.footer.id.isEmpty() && card.footer.enabled)
        stops.append({card.footer.id, -1, true});
    return stops;
}

void paintRing(QPainter &p, const QRectF &r, qreal radius)
{
    p.save();
    p.setPen(QPen(theme::withOpacity(theme::kAccent, 0.9), 2));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(r, radius, radius);
    p.restore();
}

// focused is the stop to ring, or null when the card itself holds keyboard focus; badgeWidth is
// the width shared by text badges.
void paintCard(QPainter &p, const Card &card, const QRect &rect, QStyle::State state, const CardHit *focused,
               int badgeWidth)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const qreal radius = card.outlined ? 16 : 12;
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect).adjusted(1, 1, -1, -1), radius, radius);
    p.fillPath(shape, card.background.isValid() ? card.background : theme::kSurface);
    // A pressed card is lightened by 6 % white and a hovered one by 3 %, over its background fill.
    if (state & (QStyle::State_Sunken | QStyle::State_MouseOver))
        p.fillPath(shape, theme::white(state & QStyle::State_Sunken ? 0.06 : 0.03));
    const bool keyboard = state & QStyle::State_HasFocus;
    // The accent outline replaces the border only when focus is on the card itself; with a button
    // focused, the card keeps its border and the button is ringed at the end.
    if (keyboard && !focused) {
        p.setPen(QPen(theme::withOpacity(theme::kAccent, 0.8), 2));
        p.setBrush(Qt::NoBrush);
        p.drawPath(shape);
    } else if (card.outlined) {
        p.setPen(QPen(theme::kBorder, 2));
        p.setBrush(Qt::NoBrush);
        p.drawPath(shape);
    }

    const QRect c = contentOf(card, rect);
    const int top = topHeight(card);
    const QRect badge = badgeOf(card, c, badgeWidth);
    p.setPen(Qt::NoPen);
    // An icon badge gets a 15 % tint and a half-size glyph; otherwise a text badge gets a 20 %
    // tint, so a card with neither still shows an empty tinted square.
    if (!card.icon.isEmpty()) {
        p.setBrush(theme::withOpacity(card.iconColor, 0.15));
        p.drawRoundedRect(badge, 14, 14);
        icons::paint(p, badge, card.icon, card.iconColor, kBadge / 2);
    } else {
        p.setBrush(theme::withOpacity(card.iconColor, 0.20));
        p.drawRoundedRect(badge, 10, 10);
        p.setPen(card.iconColor);
        p.setFont(badgeFont());
        p.drawText(badge, Qt::AlignCenter, oneLineText(card.badgeText));
    }

    const int textLeft = badge.right() + 1 + 12;
    // Text stops 8 px before the leftmost top action, and the width is clamped at zero so a narrow
    // row elides to nothing instead of going negative.
    const int textRight = card.actions.isEmpty() ? c.right() : topActionRect(card, c, 0).left() - 8;
    const int width = qMax(0, textRight - textLeft);
    const QFont tf = titleFont();
    const QFont sf = subtitleFont(card.monoSubtitle);
    const QFont ff = footnoteFont();
    const int th = QFontMetrics(tf).height();
    // The text block is centred in the top band; the title is elided in the middle, the subtitle
    // and footnote at the end.
    int y = c.top() + (top - textHeight(card)) / 2;
    p.setFont(tf);
    p.setPen(theme::kWhite);
    p.drawText(QRect(textLeft, y, width, th), Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetrics(tf).elidedText(oneLineText(card.title), Qt::ElideMiddle, width));
    y += th;
    if (!card.subtitle.isEmpty()) {
        const int sh = QFontMetrics(sf).height();
        p.setFont(sf);
        p.setPen(theme::white(0.54));
        p.drawText(QRect(textLeft, y + 2, width, sh), Qt::AlignLeft | Qt::AlignVCenter,
                   QFontMetrics(sf).elidedText(oneLineText(card.subtitle), Qt::ElideRight, width));
        y += 2 + sh;
    }
    if (!card.footnote.isEmpty()) {
        const int fh = QFontMetrics(ff).height();
        p.setFont(ff);
        p.setPen(theme::white(0.38));
        p.drawText(QRect(textLeft, y + 2, width, fh), Qt::AlignLeft | Qt::AlignVCenter,
                   QFontMetrics(ff).elidedText(oneLineText(card.footnote), Qt::ElideRight, width));
    }
    for (int i = 0; i < card.actions.size(); ++i) {
        const CardAction &a = card.actions.at(i);
        const QRect r = topActionRect(card, c, i);
        // A switch is painted fully on or fully off; a disabled button's glyph dims to 24 % white.
        if (a.isSwitch)
            Switch::paint(p, QRectF(r), a.checked ? 1 : 0, a.enabled);
        else
            icons::paint(p, r, a.icon, a.enabled ? theme::white(0.80) : theme::white(0.24), a.size);
    }
    if (hasLower(card)) {
        const int dividerY = c.top() + top + 10;
        p.fillRect(QRect(c.left(), dividerY, c.width(), 1), theme::kBorder);
        const QFont lf = lineFont();
        p.setFont(lf);
        for (int l = 0; l < card.lines.size(); ++l) {
            const CardLine &line = card.lines.at(l);
            const int ly = lowerTop(card, c) + l * kLineHeight;
            // Line text runs from the indent, which lines up with the title beside a square badge,
            // to 4 px before the line's first button.
            const int right = line.actions.isEmpty() ? c.right() : lineActionRect(card, c, l, 0).left() - 4;
            const QRect textRect(c.left() + kIndent, ly, qMax(0, right - c.left() - kIndent), kLineHeight);
            p.setPen(theme::white(0.80));
            p.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter,
                       QFontMetrics(lf).elidedText(oneLineText(line.text), Qt::ElideRight, textRect.width()));
            for (int i = 0; i < line.actions.size(); ++i) {
                const CardAction &a = line.actions.at(i);
                icons::paint(p, lineActionRect(card, c, l, i), a.icon,
                             a.enabled ? theme::white(0.54) : theme::white(0.24), a.size);
            }
        }
        if (!card.footer.id.isEmpty()) {
            const QRect f = footerRect(card, c);
            const QColor color = card.footer.enabled ? theme::kAccent : theme::white(0.24);
            icons::paint(p, QRect(f.left() + 8, f.top(), 16, f.height()), card.footer.icon, color, 16);
            p.setFont(footerFont());
            p.setPen(color);
            p.drawText(f.adjusted(8 + 16 + 6, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, card.footer.tooltip);
        }
    }
    if (keyboard && focused) {
        // The ring lies one pixel outside the action's rect with a radius of half its short side,
        // so round buttons get a circle and switches a pill.
        const QRect r = rectOf(card, rect, focused->action, focused->line);
        if (!r.isEmpty())
            paintRing(p, QRectF(r).adjusted(-1, -1, 1, 1), qMin(r.width(), r.height()) / 2.0 + 1);
    }
    p.restore();
}

// Holds no card data: it reads cards, the focused stop and the badge width from the list each time
// it paints, and each row's height comes from heightFor.
class CardDelegate : public QAbstractItemDelegate {
public:
    explicit CardDelegate(const CardList *list) : QAbstractItemDelegate(const_cast<CardList *>(list)), m_list(list) {}

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const CardHit focused = m_list->focusedAction();
        // A stop is passed only for the row that has focus; every other row paints without a
        // button ring.
        const bool onButton = (option.state & QStyle::State_HasFocus) && !focused.action.isEmpty();
        paintCard(*painter, m_list->cardAt(index.row()), option.rect, option.state, onButton ? &focused : nullptr,
                  m_list->textBadgeWidth());
    }
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        return {option.rect.width(), CardList::heightFor(m_list->cardAt(index.row()))};
    }

private:
    const CardList *m_list;
};

// Accessibility reads the title as the text and the subtitle as the description; other roles give
// nothing.
QVariant cardData(const Card &card, int role)
{
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
        return card.title;
    if (role == Qt::AccessibleDescriptionRole)
        return card.subtitle;
    return {};
}

} // namespace

CardList::CardList(QWidget *parent) : ListView(parent)
{
    // The built-in model keys rows by Card::key; setCardSource can later put an outside model in
    // its place.
    m_model = new RowModel<Card>([](const Card &c) { return c.key; }, cardData, this);
    setModel(m_model);
    setDelegate(new CardDelegate(this));
    // Buttons on the cards start writes.
    setRowsStartWrites(true);
    rowsView()->setUniformRowHeights(false);
    rowsView()->installEventFilter(this);
    rowsView()->setMouseTracking(true);
    // When the timer fires over a card, m_held records a long press, and onActivated then skips
    // the activation that the same release would cause.
    m_holdTimer = new QTimer(this);
    m_holdTimer->setSingleShot(true);
    connect(m_holdTimer, &QTimer::timeout, this, [this] {
        const QModelIndex index = rowsView()->indexAt(m_pressPos);
        if (!index.isValid())
            return;
        m_held = true;
        emit cardHeld(cardAt(index.row()).key);
    });
    // A pull is no long press (nor a tap) on the card it started on.
    connect(scrollArea(), &RefreshScrollArea::pullStarted, this, &CardList::cancelHold);
    connect(this, &ListView::activated, this, &CardList::onActivated);
    watchBadges(m_model);
}

void CardList::setCardSource(QAbstractItemModel *model, std::function<Card(const QModelIndex &)> source)
{
    // With a source set, cardAt and rowOfKey read the outside model through it instead of the
    // built-in RowModel, and the cached badge width is dropped.
    m_source = std::move(source);
    setModel(model);
    m_badgeWidth = -1;
    watchBadges(model);
}

void CardList::watchBadges(QAbstractItemModel *model)
{
    if (!model)
        return;
    // A changed row may widen or narrow every card's badge, not only its own.
    const auto remeasure = [this] {
        m_badgeWidth = -1;
        rowsView()->update();
    };
    connect(model, &QAbstractItemModel::rowsInserted, this, remeasure);
    connect(model, &QAbstractItemModel::rowsRemoved, this, remeasure);
    connect(model, &QAbstractItemModel::dataChanged, this, remeasure);
    connect(model, &QAbstractItemModel::modelReset, this, remeasure);
    connect(model, &QAbstractItemModel::layoutChanged, this, remeasure);
}

// Computed lazily: after any invalidation, the first call scans every row once; 0 means no card
// has a text badge.
int CardList::textBadgeWidth() const
{
    if (m_badgeWidth < 0) {
        m_badgeWidth = 0;
        QAbstractItemModel *m = model();
        const int n = m ? m->rowCount() : 0;
        for (int row = 0; row < n; ++row) {
            const Card card = cardAt(row);
            if (hasTextBadge(card))
                m_badgeWidth = qMax(m_badgeWidth, textBadgeWidthOf(card.badgeText));
        }
    }
    return m_badgeWidth;
}

QRect CardList::badgeRectIn(const Card &card, const QRect &rect, int badgeWidth)
{
    return badgeOf(card, contentOf(card, rect), badgeWidth);
}

// Gives an empty rect when the key is not in the list.
QRect CardList::badgeRect(const QString &key) const
{
    const int row = rowOfKey(key);
    if (row < 0)
        return {};
    return badgeRectIn(cardAt(row), rowsView()->visualRect(model()->index(row, 0)), textBadgeWidth());
}

Card CardList::cardAt(int row) const
{
    // An out-of-range row, or a missing model, gives a default-constructed Card.
    if (m_source) {
        QAbstractItemModel *m = model();
        return m && row >= 0 && row < m->rowCount() ? m_source(m->index(row, 0)) : Card();
    }
    return row >= 0 && row < m_model->rowCount() ? m_model->at(row) : Card();
}

int CardList::rowOfKey(const QString &key) const
{
    // With a source, the lookup is a linear scan that builds a Card for each row.
    if (!m_source)
        return m_model->rowOf(key);
    QAbstractItemModel *m = model();
    const int n = m ? m->rowCount() : 0;
    for (int row = 0; row < n; ++row)
        if (m_source(m->index(row, 0)).key == key)
            return row;
    return -1;
}

int CardList::heightFor(const Card &card)
{
    // Twice the padding plus the top band, plus, with a lower part, 17 px, 28 px per line and 34
    // for a footer; a plain card with a 40 px band, two lines and a footer is 24 + 40 + 17 + 56 +
    // 34 = 171.
    int h = 2 * padOf(card) + topHeight(card);
    if (hasLower(card))
        h += 10 + 1 + 6 + int(card.lines.size()) * kLineHeight + (card.footer.id.isEmpty() ? 0 : kFooterHeight);
    return h;
}

// Top actions are tested first with slack (4 px for switches, 2 for buttons), then line buttons
// and the footer exactly. A disabled action still hits, with enabled false, so a tap on it does
// nothing instead of opening the card.
CardHit CardList::hitTest(const Card &card, const QRect &rect, const QPoint &pos)
{
    const QRect c = contentOf(card, rect);
    for (int i = 0; i < card.actions.size(); ++i) {
        const CardAction &a = card.actions.at(i);
        const int slack = a.isSwitch ? 4 : 2;
        if (topActionRect(card, c, i).adjusted(-slack, -slack, slack, slack).contains(pos))
            return {a.id, -1, a.enabled};
    }
    if (hasLower(card)) {
        for (int l = 0; l < card.lines.size(); ++l)
            for (int i = 0; i < card.lines.at(l).actions.size(); ++i)
                if (lineActionRect(card, c, l, i).contains(pos))
                    return {card.lines.at(l).actions.at(i).id, l, card.lines.at(l).actions.at(i).enabled};
        if (!card.footer.id.isEmpty() && footerRect(card, c).contains(pos))
            return {card.footer.id, -1, card.footer.enabled};
    }
    return {};
}

QRect CardList::actionRectIn(const Card &card, const QRect &rect, const QString &action, int line)
{
    return rectOf(card, rect, action, line);
}

QRect CardList::cardRect(const QString &key) const
{
    const int row = rowOfKey(key);
    return row < 0 ? QRect() : rowsView()->visualRect(model()->index(row, 0));
}

QRect CardList::actionRect(const QString &key, const QString &action, int line) const
{
    const int row = rowOfKey(key);
    if (row < 0)
        return {};
    return actionRectIn(cardAt(row), rowsView()->visualRect(model()->index(row, 0)), action, line);
}

// m_stop indexes stopsOf for the current card, and -1 means the card itself; an index past the
// end, possible after the card's actions change, gives no action.
CardHit CardList::focusedAction() const
{
    const QModelIndex current = rowsView()->currentIndex();
    if (m_stop < 0 || !current.isValid())
        return {QString(), -1, false};
    const QList<CardHit> stops = stopsOf(cardAt(current.row()));
    return m_stop < stops.size() ? stops.at(m_stop) : CardHit{QString(), -1, false};
}

// Stops any pending long press and forgets both the release hit and the held state.
void CardList::cancelHold()
{
    m_holdTimer->stop();
    m_held = false;
    m_pendingHit.reset();
}

// Tab goes from the card to its stops, then to the next card; Backtab enters the previous card at
// its last stop. Forward from stop 1 of a card with two stops goes to the next card at -1. Returns
// false at either end of the list, so focus leaves it.
bool CardList::moveStop(bool forward)
{
    RowsView *rows = rowsView();
    const QModelIndex current = rows->currentIndex();
    const int n = rows->rowCount();
    if (!current.isValid() || n == 0)
        return false;
    const int stops = int(stopsOf(cardAt(current.row())).size());
    int row = current.row();
    // Clamping keeps an old index within the current card's stops; a card with no stops clamps to
    // -1.
    int stop = qMin(m_stop, stops - 1);
    if (forward) {
        if (stop + 1 < stops) {
            ++stop;
        } else if (row + 1 < n) {
            ++row;
            stop = -1;
        } else {
            return false; // on out of the list
        }
    } else {
        if (stop >= 0) {
            --stop;
        } else if (row > 0) {
            --row;
            stop = int(stopsOf(cardAt(row)).size()) - 1;
        } else {
            return false;
        }
    }
    m_stop = stop;
    const QModelIndex next = model()->index(row, 0);
    rows->setCurrentIndex(next);
    rows->showKeyboardFocus();
    rows->scrollTo(next);
    rows->update();
    return true;
}

void CardList::trigger(const QString &key, const CardHit &hit)
{
    // Only enabled hits with an action id act, and only while the rows take actions.
    if (!rowsTakeActions() || !hit.enabled || hit.action.isEmpty())
        return;
    emit actionTriggered(key, hit.action, hit.line);
}

bool CardList::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != rowsView())
        return ListView::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto *e = static_cast<QMouseEvent *>(event);
        m_pendingHit.reset();
        m_held = false;
        // A press puts the Tab position back on the card itself.
        m_stop = -1;
        m_pressPos = e->position().toPoint();
        // Only the left button starts the long-press timer, with the delay passed through
        // clock::scaled.
        if (e->button() == Qt::LeftButton)
            m_holdTimer->start(clock::scaled(kHoldMs));
        break;
    }
    case QEvent::MouseMove: {
        auto *e = static_cast<QMouseEvent *>(event);
        // Moving more than 8 px (Manhattan distance) from the press cancels the hold, so a drag is
        // not taken as a long press.
        if (m_holdTimer->isActive() && (e->position().toPoint() - m_pressPos).manhattanLength() > 8)
            m_holdTimer->stop();
        const QModelIndex index = rowsView()->indexAt(e->position().toPoint());
        bool overButton = false;
        if (index.isValid()) {
            const CardHit hit =
                hitTest(cardAt(index.row()), rowsView()->visualRect(index), e->position().toPoint());
            overButton = !hit.action.isEmpty() && hit.enabled;
        }
        // The hand cursor shows only over enabled actions.
        rowsView()->setCursor(overButton ? Qt::PointingHandCursor : Qt::ArrowCursor);
        break;
    }
    case QEvent::MouseButtonRelease: {
        m_holdTimer->stop();
        auto *e = static_cast<QMouseEvent *>(event);
        const QModelIndex index = rowsView()->indexAt(e->position().toPoint());
        if (index.isValid())
            m_pendingHit = hitTest(cardAt(index.row()), rowsView()->visualRect(index), e->position().toPoint());
        // The rows view activates within this release or not at all: a later
        // Enter on the current card must not act on this position.
        QTimer::singleShot(0, this, [this] {
            m_pendingHit.reset();
            m_held = false;
        });
        break;
    }
    case QEvent::KeyPress: {
        auto *e = static_cast<QKeyEvent *>(event);
        const int key = e->key();
        // Keys with Ctrl, Alt or Meta are left to the rows view.
        if (e->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
            break;
        if (key == Qt::Key_Tab || key == Qt::Key_Backtab) {
            // Tab with Shift also counts as backward, besides Backtab.
            const bool forward = key == Qt::Key_Tab && !(e->modifiers() & Qt::ShiftModifier);
            if (moveStop(forward))
                return true;
            // Leaving the list resets the stop, so coming back starts on the card.
            m_stop = -1;
            break; // on to the next control outside the list
        }
        const QModelIndex current = rowsView()->currentIndex();
        if ((key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) && current.isValid()) {
            const CardHit hit = focusedAction();
            if (!hit.action.isEmpty()) {
                // Auto-repeats are swallowed without acting, so holding Enter triggers a button
                // once.
                if (!e->isAutoRepeat())
                    trigger(cardAt(current.row()).key, hit);
                return true;
            }
            break; // the rows view opens the card
        }
        if (key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_Home || key == Qt::Key_End
            || key == Qt::Key_PageUp || key == Qt::Key_PageDown)
            m_stop = -1;
        break;
    }
    case QEvent::FocusOut:
        // Repainting after focus leaves drops the focus ring, which is painted only while the row
        // has focus.
        rowsView()->update();
        break;
    case QEvent::ContextMenu: {
        auto *e = static_cast<QContextMenuEvent *>(event);
        const QModelIndex index = rowsView()->indexAt(e->pos());
        if (index.isValid()) {
            // A context menu event counts as a long press on the card at its position.
            emit cardHeld(cardAt(index.row()).key);
            return true;
        }
        break;
    }
    case QEvent::ToolTip: {
        auto *e = static_cast<QHelpEvent *>(event);
        const QModelIndex index = rowsView()->indexAt(e->pos());
        QString tip;
        if (index.isValid()) {
            const Card card = cardAt(index.row());
            const CardHit hit = hitTest(card, rowsView()->visualRect(index), e->pos());
            if (!hit.action.isEmpty()) {
                // Searches the hit line's actions, or the top row for line -1; the last action
                // with a matching id gives the tip.
                const QList<CardAction> &actions = hit.line >= 0 ? card.lines.at(hit.line).actions : card.actions;
                for (const CardAction &a : actions)
                    if (a.id == hit.action)
                        tip = a.tooltip;
            }
        }
        if (tip.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(e->globalPos(), tip, rowsView());
        // The event is always consumed, so the rows view never shows a tip of its own; a miss
        // hides any tip that is open.
        return true;
    }
    default:
        break;
    }
    return ListView::eventFilter(watched, event);
}

void CardList::onActivated(const QModelIndex &index)
{
    // The pending hit and the held flag are both taken and cleared first, so each release affects
    // one activation at most, and a held card does not also open.
    const std::optional<CardHit> hit = std::exchange(m_pendingHit, std::nullopt);
    if (std::exchange(m_held, false) || !index.isValid())
        return;
    const QString key = cardAt(index.row()).key;
    // A release over an action triggers it (a disabled one does nothing) instead of opening the
    // card; keyboard activation has no pending hit and opens the card.
    if (hit && !hit->action.isEmpty()) {
        trigger(key, *hit);
        return;
    }
    emit cardActivated(key);
}

} // namespace ui
