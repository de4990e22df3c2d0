/*
 * Lays out action tiles in a two-column grid whose height follows its width, and paints each tile
 * as a rounded card. The grid derives tile size from its width minus 16-pixel insets and places
 * the tiles row by row in resizeEvent. Each tile then centres a row of icon and label, up to two
 * lines, in its own resizeEvent. Tiles track hover and press for shading and call onTap on a
 * release inside the tile, or on Space or Enter while focused.
 */
#include "widget/action_grid.h"

#include "theme/app_theme.h"
#include "theme/icons.h"
#include "ui/elided_label.h"
#include "ui/text_width.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

ActionTile::ActionTile(const ActionButton &action, bool enabled, QWidget *parent)
    : QWidget(parent), m_action(action), m_enabled(enabled)
{
    setObjectName(QStringLiteral("actionTile"));
    // A disabled tile dims its icon whatever colour the action sets.
    const QColor iconColor = !m_enabled ? theme::white(0.24)
                                        : (m_action.color.isValid() ? m_action.color : theme::kAccent);
    m_icon = new ui::IconLabel(m_action.icon, 20, iconColor, this);
    m_label = new ui::ElidedLabel(m_action.label, 2, this);
    m_label->setFont(labelFont());
    m_label->setColor(m_enabled ? theme::kWhite : theme::white(0.24));
    m_label->setAlignment(Qt::AlignCenter);
    // Only enabled tiles take keyboard focus and show a hand cursor.
    if (m_enabled) {
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
    }
    setAccessibleName(m_action.label);
}

QFont ActionTile::labelFont()
{
    return theme::font(theme::kBodyFamily, 500, kLabelPixelSize);
}

int ActionTile::labelRoom(int tileWidth)
{
    // Icon 20 and 8 beside the label, 10 from either side.
    return qMax(0, tileWidth - 20 - 20 - 8);
}

void ActionTile::resizeEvent(QResizeEvent *)
{
    // A centred row of icon, 8 and label, 10 from the tile's sides.
    const int avail = width() - 20;
    const int labelMax = labelRoom(width());
    // The label is no wider than its text, so a short label keeps the whole row centred.
    const int labelWidth = qMin(labelMax, ui::textWidth(m_label->font(), m_action.label));
    // The height comes from the chosen width, so a two-line label gets room for both lines, but
    // never more than the tile's height.
    const int labelHeight = qMin(m_label->heightForWidth(labelWidth), height());
    const int rowWidth = 20 + 8 + labelWidth;
    // For a 160-pixel tile and a 60-pixel label: avail 140, row 88, x = 10 + 26 = 36, and the
    // label starts at 64.
    const int x = 10 + (avail - rowWidth) / 2;
    m_icon->setGeometry(x, (height() - 20) / 2, 20, 20);
    m_label->setGeometry(x + 28, (height() - labelHeight) / 2, labelWidth, labelHeight);
}

void ActionTile::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The inset keeps the 2-pixel pen inside the widget.
    const QRectF r = QRectF(rect()).adjusted(1, 1, -1, -1);
    QPainterPath path;
    path.addRoundedRect(r, 17, 17);
    p.fillPath(path, theme::kSurface);
    // Hover adds a faint overlay, and a press adds a stronger one.
    if (m_enabled && (m_hover || m_pressed))
        p.fillPath(path, theme::white(m_pressed ? 0.08 : 0.04));
    p.setPen(QPen(hasFocus() ? theme::withOpacity(theme::kAccent, 0.8) : theme::kBorder, 2));
    p.drawPath(path);
}

void ActionTile::mousePressEvent(QMouseEvent *event)
{
    // The event is accepted even on disabled tiles, so it does not travel on to the parent.
    event->accept();
    if (m_enabled && event->button() == Qt::LeftButton) {
        m_pressed = true;
        update();
    }
}

void ActionTile::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
    // A release whose press did not start on this tile does nothing.
    if (!m_pressed)
        return;
    m_pressed = false;
    update();
    // Releasing outside the tile cancels the tap.
    if (m_enabled && m_action.onTap && rect().contains(event->position().toPoint()))
        m_action.onTap();
}

void ActionTile::keyPressEvent(QKeyEvent *event)
{
    if (m_enabled && m_action.onTap
        && (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        m_action.onTap();
        return;
    }
    // Other keys go to QWidget, which passes them on unhandled.
    QWidget::keyPressEvent(event);
}

void ActionTile::enterEvent(QEnterEvent *)
{
    m_hover = true;
    update();
}

void ActionTile::leaveEvent(QEvent *)
{
    m_hover = false;
    // Leaving also clears the press, so dragging out and releasing fires no tap.
    m_pressed = false;
    update();
}

ActionGrid::ActionGrid(const QList<ActionButton> &actions, bool disabled, QWidget *parent)
    : QWidget(parent), m_disabled(disabled)
{
    setObjectName(QStringLiteral("actionGrid"));
    for (const ActionButton &a : actions)
        m_tiles.append(new ActionTile(a, !disabled && bool(a.onTap), this));
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

QRect ActionGrid::contentRect(int width) const
{
    // As wide as the screen's column, inset like its cards.
    return QRect(16, 0, qMax(0, width - 32), 0);
}

QSizeF ActionGrid::tileSize(int width) const
{
    // At width 400 the content is 368 wide, each tile (368 - 16) / 2 = 176 wide and 176 / 2.6 ≈
    // 67.7 high.
    const double w = (contentRect(width).width() - (kColumns - 1) * kSpacing) / double(kColumns);
    return {qMax(0.0, w), qMax(0.0, w / kTileRatio)};
}

int ActionGrid::heightForWidth(int width) const
{
    // Rows round up: 3 tiles take 2 rows.
    const int rows = int((m_tiles.size() + kColumns - 1) / kColumns);
    if (rows == 0)
        return 0;
    // Two rows of 67.7 plus one 16-pixel gap give 151.4, rounded to 151.
    return int(std::lround(rows * tileSize(width).height() + (rows - 1) * kSpacing));
}

QSize ActionGrid::sizeHint() const
{
    return {theme::kFormColumn, heightForWidth(theme::kFormColumn)};
}

QSize ActionGrid::minimumSizeHint() const
{
    // Once laid out the grid uses its current width; before that it uses the form column's width.
    return {0, heightForWidth(width() > 0 ? width() : theme::kFormColumn)};
}

void ActionGrid::resizeEvent(QResizeEvent *)
{
    const QRect content = contentRect(width());
    const QSizeF tile = tileSize(width());
    for (int i = 0; i < m_tiles.size(); ++i) {
        const int row = i / kColumns, col = i % kColumns;
        const double x = content.left() + col * (tile.width() + kSpacing);
        const double y = row * (tile.height() + kSpacing);
        // Each tile's fractional position and size are rounded separately, so the gaps can differ
        // by a pixel.
        m_tiles[i]->setGeometry(QRectF(x, y, tile.width(), tile.height()).toRect());
    }
}
