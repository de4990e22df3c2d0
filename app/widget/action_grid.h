#pragma once

#include <QColor>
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

// Two columns of tiles (ratio 2.6, 16 apart), at most 480 wide and centred,
// 16 from the left and right edges; as high as its rows.
class ActionGrid : public QWidget {
    Q_OBJECT
public:
    static constexpr double kTileRatio = 2.6;
    static constexpr int kSpacing = 16;
    static constexpr int kMaxWidth = 480;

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
    QRect contentRect(int width) const;
    QSizeF tileSize(int width) const;

    QList<ActionTile *> m_tiles;
    bool m_disabled;
};
