#include "screens/dashboard/gameserver/components/tool_cards.h"

#include "api/reply.h"
#include "theme/app_theme.h"
#include "theme/icons.h"
#include "ui/clock.h"

#include <QAbstractItemDelegate>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QToolTip>

namespace gameserver_tools {

namespace {

constexpr int kPad = 12;
constexpr int kBadge = 40;
constexpr int kButton = 36;
constexpr int kLineHeight = 28;
constexpr int kLineButton = 24;
constexpr int kFooterHeight = 34;
constexpr int kIndent = kBadge + 12;
constexpr int kHoldMs = 500;

QFont titleFont() { return theme::font(theme::kBodyFamily, 700, 15); }
QFont subtitleFont(bool mono)
{
    if (!mono)
        return theme::font(theme::kBodyFamily, 400, 12);
    QFont f(QStringLiteral("monospace"));
    f.setStyleHint(QFont::Monospace);
    f.setPixelSize(12);
    return f;
}
QFont lineFont() { return theme::font(theme::kBodyFamily, 400, 13); }
QFont footerFont() { return theme::font(theme::kBodyFamily, 600, 13); }

int topHeight(const Card &card)
{
    const int title = QFontMetrics(titleFont()).height();
    const int sub = card.subtitle.isEmpty() ? 0 : 2 + QFontMetrics(subtitleFont(card.monoSubtitle)).height();
    return qMax(kBadge, title + sub);
}

bool hasLower(const Card &card)
{
    return !card.lines.isEmpty() || !card.footer.id.isEmpty();
}

// The top of the lower part (below the divider).
int lowerTop(const Card &card, const QRect &c)
{
    return c.top() + topHeight(card) + 10 + 1 + 6;
}

QRect footerRect(const Card &card, const QRect &c)
{
    const int top = lowerTop(card, c) + int(card.lines.size()) * kLineHeight;
    const int width = 16 + 6 + QFontMetrics(footerFont()).horizontalAdvance(card.footer.tooltip) + 16;
    return QRect(c.left() + kIndent - 8, top + 2, width, kFooterHeight - 4);
}

QRect topActionRect(const Card &card, const QRect &c, int i)
{
    const int top = c.top() + (topHeight(card) - kButton) / 2;
    const int right = c.right() + 1 + 6 - (int(card.actions.size()) - i) * kButton;
    return QRect(right, top, kButton, kButton);
}

QRect lineActionRect(const Card &card, const QRect &c, int line, int i)
{
    const CardLine &l = card.lines.at(line);
    const int top = lowerTop(card, c) + line * kLineHeight + (kLineHeight - kLineButton) / 2;
    const int right = c.right() + 1 + 4 - (int(l.actions.size()) - i) * kLineButton;
    return QRect(right, top, kLineButton, kLineButton);
}

void paintCard(QPainter &p, const Card &card, const QRect &rect, QStyle::State state)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect), 12, 12);
    p.fillPath(shape, card.background.isValid() ? card.background : theme::kSurface);
    if (state & (QStyle::State_Sunken | QStyle::State_MouseOver))
        p.fillPath(shape, theme::white(state & QStyle::State_Sunken ? 0.06 : 0.03));
    if (state & QStyle::State_HasFocus) {
        p.save();
        p.setClipRect(rect);
        p.setPen(QPen(theme::withOpacity(theme::kAccent, 0.8), 2));
        p.setBrush(Qt::NoBrush);
        p.drawPath(shape);
        p.restore();
    }
    const QRect c = rect.adjusted(kPad, kPad, -kPad, -kPad);
    const int top = topHeight(card);
    const QRect badge(c.left(), c.top() + (top - kBadge) / 2, kBadge, kBadge);
    p.setPen(Qt::NoPen);
    p.setBrush(theme::withOpacity(card.iconColor, 0.15));
    p.drawRoundedRect(badge, 14, 14);
    icons::paint(p, badge, card.icon, card.iconColor, kBadge / 2);

    const int textLeft = badge.right() + 1 + 12;
    const int textRight = card.actions.isEmpty() ? c.right() : topActionRect(card, c, 0).left() - 4;
    const int width = qMax(0, textRight - textLeft);
    const QFont tf = titleFont();
    const QFont sf = subtitleFont(card.monoSubtitle);
    const int th = QFontMetrics(tf).height();
    const int sh = card.subtitle.isEmpty() ? 0 : 2 + QFontMetrics(sf).height();
    const int ty = c.top() + (top - th - sh) / 2;
    p.setFont(tf);
    p.setPen(theme::kWhite);
    p.drawText(QRect(textLeft, ty, width, th), Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetrics(tf).elidedText(QString(card.title).replace(QLatin1Char('\n'), QLatin1Char(' ')),
                                           Qt::ElideMiddle, width));
    if (!card.subtitle.isEmpty()) {
        p.setFont(sf);
        p.setPen(theme::white(0.54));
        p.drawText(QRect(textLeft, ty + th + 2, width, sh - 2), Qt::AlignLeft | Qt::AlignVCenter,
                   QFontMetrics(sf).elidedText(card.subtitle, Qt::ElideRight, width));
    }
    for (int i = 0; i < card.actions.size(); ++i) {
        const CardAction &a = card.actions.at(i);
        icons::paint(p, topActionRect(card, c, i), a.icon, a.enabled ? theme::white(0.80) : theme::white(0.24),
                     a.size);
    }
    if (hasLower(card)) {
        const int dividerY = c.top() + top + 10;
        p.fillRect(QRect(c.left(), dividerY, c.width(), 1), theme::kBorder);
        const QFont lf = lineFont();
        p.setFont(lf);
        for (int l = 0; l < card.lines.size(); ++l) {
            const CardLine &line = card.lines.at(l);
            const int y = lowerTop(card, c) + l * kLineHeight;
            const int right = line.actions.isEmpty() ? c.right() : lineActionRect(card, c, l, 0).left() - 4;
            const QRect textRect(c.left() + kIndent, y, qMax(0, right - c.left() - kIndent), kLineHeight);
            p.setPen(theme::white(0.80));
            p.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter,
                       QFontMetrics(lf).elidedText(line.text, Qt::ElideRight, textRect.width()));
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
    p.restore();
}

class CardDelegate : public QAbstractItemDelegate {
public:
    CardDelegate(const ui::RowModel<Card> *model, QObject *parent) : QAbstractItemDelegate(parent), m_model(model) {}

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        paintCard(*painter, m_model->at(index.row()), option.rect, option.state);
    }
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        return {option.rect.width(), CardList::heightFor(m_model->at(index.row()))};
    }

private:
    const ui::RowModel<Card> *m_model;
};

QVariant cardData(const Card &card, int role)
{
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
        return card.title;
    if (role == Qt::AccessibleDescriptionRole)
        return card.subtitle;
    return {};
}

} // namespace

CardList::CardList(bool uniformHeights, QWidget *parent) : ui::ListView(parent)
{
    m_model = new ui::RowModel<Card>([](const Card &c) { return c.key; }, cardData, this);
    setModel(m_model);
    setDelegate(new CardDelegate(m_model, this));
    rowsView()->setUniformRowHeights(uniformHeights);
    rowsView()->installEventFilter(this);
    rowsView()->setMouseTracking(true);
    m_holdTimer = new QTimer(this);
    m_holdTimer->setSingleShot(true);
    connect(m_holdTimer, &QTimer::timeout, this, [this] {
        const QModelIndex index = rowsView()->indexAt(m_pressPos);
        if (!index.isValid())
            return;
        m_held = true;
        emit cardHeld(m_model->keyAt(index.row()));
    });
    connect(this, &ui::ListView::activated, this, &CardList::onActivated);
}

int CardList::heightFor(const Card &card)
{
    int h = kPad + topHeight(card) + kPad;
    if (hasLower(card))
        h += 10 + 1 + 6 + int(card.lines.size()) * kLineHeight + (card.footer.id.isEmpty() ? 0 : kFooterHeight);
    return h;
}

CardHit CardList::hitTest(const Card &card, const QRect &rect, const QPoint &pos)
{
    const QRect c = rect.adjusted(kPad, kPad, -kPad, -kPad);
    for (int i = 0; i < card.actions.size(); ++i)
        if (topActionRect(card, c, i).contains(pos))
            return {card.actions.at(i).id, -1, card.actions.at(i).enabled};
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
    const QRect c = rect.adjusted(kPad, kPad, -kPad, -kPad);
    if (line < 0) {
        for (int i = 0; i < card.actions.size(); ++i)
            if (card.actions.at(i).id == action)
                return topActionRect(card, c, i);
        if (hasLower(card) && card.footer.id == action)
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

QRect CardList::cardRect(const QString &key) const
{
    const int row = m_model->rowOf(key);
    return row < 0 ? QRect() : rowsView()->visualRect(m_model->index(row));
}

QRect CardList::actionRect(const QString &key, const QString &action, int line) const
{
    const int row = m_model->rowOf(key);
    if (row < 0)
        return {};
    return actionRectIn(m_model->at(row), rowsView()->visualRect(m_model->index(row)), action, line);
}

bool CardList::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != rowsView())
        return ui::ListView::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto *e = static_cast<QMouseEvent *>(event);
        m_pendingHit.reset();
        m_held = false;
        m_pressPos = e->position().toPoint();
        if (e->button() == Qt::LeftButton)
            m_holdTimer->start(ui::clock::scaled(kHoldMs));
        break;
    }
    case QEvent::MouseMove: {
        auto *e = static_cast<QMouseEvent *>(event);
        if (m_holdTimer->isActive() && (e->position().toPoint() - m_pressPos).manhattanLength() > 8)
            m_holdTimer->stop();
        const QModelIndex index = rowsView()->indexAt(e->position().toPoint());
        bool overButton = false;
        if (index.isValid()) {
            const CardHit hit = hitTest(m_model->at(index.row()), rowsView()->visualRect(index), e->position().toPoint());
            overButton = !hit.action.isEmpty() && hit.enabled;
        }
        rowsView()->setCursor(overButton ? Qt::PointingHandCursor : Qt::ArrowCursor);
        break;
    }
    case QEvent::MouseButtonRelease: {
        m_holdTimer->stop();
        auto *e = static_cast<QMouseEvent *>(event);
        const QModelIndex index = rowsView()->indexAt(e->position().toPoint());
        if (index.isValid())
            m_pendingHit = hitTest(m_model->at(index.row()), rowsView()->visualRect(index), e->position().toPoint());
        // The rows view activates within this release or not at all: a later
        // Enter on the current row must not act on this position.
        QTimer::singleShot(0, this, [this] {
            m_pendingHit.reset();
            m_held = false;
        });
        break;
    }
    case QEvent::ContextMenu: {
        auto *e = static_cast<QContextMenuEvent *>(event);
        const QModelIndex index = rowsView()->indexAt(e->pos());
        if (index.isValid()) {
            emit cardHeld(m_model->keyAt(index.row()));
            return true;
        }
        break;
    }
    case QEvent::ToolTip: {
        auto *e = static_cast<QHelpEvent *>(event);
        const QModelIndex index = rowsView()->indexAt(e->pos());
        QString tip;
        if (index.isValid()) {
            const Card &card = m_model->at(index.row());
            const CardHit hit = hitTest(card, rowsView()->visualRect(index), e->pos());
            if (!hit.action.isEmpty()) {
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
        return true;
    }
    default:
        break;
    }
    return ui::ListView::eventFilter(watched, event);
}

void CardList::onActivated(const QModelIndex &index)
{
    const std::optional<CardHit> hit = std::exchange(m_pendingHit, std::nullopt);
    if (std::exchange(m_held, false) || !index.isValid())
        return;
    const QString key = m_model->keyAt(index.row());
    if (hit && !hit->action.isEmpty()) {
        if (hit->enabled)
            emit actionTriggered(key, hit->action, hit->line);
        return;
    }
    emit cardActivated(key);
}

// ---- JSON reading ----

const Json *plainField(const Json &element, const char *key)
{
    if (!element.is_object())
        return nullptr;
    const auto it = element.find(key);
    if (it == element.end() || it->is_null())
        return nullptr;
    return &*it;
}

const Json *attributeField(const Json &element, const char *key)
{
    if (!element.is_object())
        return nullptr;
    const auto attributes = element.find("attributes");
    if (attributes != element.end() && attributes->is_object())
        return plainField(*attributes, key);
    return plainField(element, key);
}

std::optional<qint64> idOf(const Json *value)
{
    if (!value)
        return std::nullopt;
    qint64 id = 0;
    if (value->is_number_integer()) {
        id = value->get<qint64>();
    } else if (value->is_string()) {
        const QString text = api::toQString(value->get<std::string>());
        for (const QChar ch : text)
            if (!ch.isDigit() || ch.unicode() > 127)
                return std::nullopt;
        bool ok = false;
        id = text.toLongLong(&ok);
        if (!ok)
            return std::nullopt;
    } else {
        return std::nullopt;
    }
    if (id <= 0)
        return std::nullopt;
    return id;
}

bool isTrue(const Json *value)
{
    if (!value)
        return false;
    if (value->is_boolean())
        return value->get<bool>();
    return value->is_number_integer() && value->get<qint64>() == 1;
}

QString textFormOf(const Json *value, const QString &fallback)
{
    return value ? api::textOf(*value) : fallback;
}

std::optional<double> numberOf(const Json *value)
{
    return value ? api::numberOf(*value) : std::nullopt;
}

} // namespace gameserver_tools
