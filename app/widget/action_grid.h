#pragma once

#include <QColor>
#include <QFont>
#include <QList>
#include <QString>
#include <QWidget>

#include <functional>

namespace ui {
class ElidedLabel;
class IconLabel;
} // namespace ui

// One tile of an ActionGrid; without onTap the tile is disabled.
struct ActionButton {
    QString icon;
    QString label;
    std::function<void()> onTap;
    QColor color; // icon colour when enabled; the accent when invalid
};

// One tile: icon and label centred on a card.
class ActionTile : public QWidget {
    Q_OBJECT
public:
    ActionTile(const ActionButton &action, bool enabled, QWidget *parent = nullptr);
    bool isTileEnabled() const { return m_enabled; }
    ui::ElidedLabel *label() const { return m_label; }
    ui::IconLabel *iconLabel() const { return m_icon; }

    static constexpr int kLabelPixelSize = 13;
    static QFont labelFont();
    // The label's widest room in a tile of that width.
    static int labelRoom(int tileWidth);

protected:
    void paintEvent(QPaintEvent *) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    ActionButton m_action;
    bool m_enabled;
    bool m_hover = false;
    bool m_pressed = false;
    ui::IconLabel *m_icon;
    ui::ElidedLabel *m_label;
};

// Two columns of tiles (ratio 2.6, 16 apart) over the column's width, 16 from
// its left and right edges like the cards; as high as its rows. A label
// takes at most two lines and is then cut with an ellipsis.
class ActionGrid : public QWidget {
    Q_OBJECT
public:
    static constexpr double kTileRatio = 2.6;
    static constexpr int kSpacing = 16;

    ActionGrid(const QList<ActionButton> &actions, bool disabled = false, QWidget *parent = nullptr);
    QList<ActionTile *> tiles() const { return m_tiles; }
    bool isDisabled() const { return m_disabled; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    static constexpr int kColumns = 2;
    QRect contentRect(int width) const;
    QSizeF tileSize(int width) const;

    QList<ActionTile *> m_tiles;
    bool m_disabled;
};
