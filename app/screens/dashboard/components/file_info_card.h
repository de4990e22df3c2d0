/*
 * Declares the dashboard's overview tiles and the grid that holds them. Each FileInfoCard is a
 * tappable area that keeps its own copy of a DashboardInfo and exposes its title and value labels.
 * The grid is shaped by a column count and a tile aspect ratio, which can both be changed through
 * setShape. It also reacts to resize, show and hide events.
 */
#pragma once
// The overview tiles: a grid that does not scroll and takes the height of
// its rows, and one card per tile.

#include "models/dashboard_cards.h"
#include "widget/tap_area.h"

#include <QList>
#include <QWidget>

namespace ui {
class ElidedLabel;
}
class IconBadge;

class FileInfoCard : public TapArea {
    Q_OBJECT
public:
    explicit FileInfoCard(const DashboardInfo &info, QWidget *parent = nullptr);
    const DashboardInfo &info() const { return m_info; }
    ui::ElidedLabel *titleLabel() const { return m_title; }
    ui::ElidedLabel *valueLabel() const { return m_value; }

private:
    // Held by value, so the reference that info() returns stays valid for as long as the card
    // lives.
    DashboardInfo m_info;
    ui::ElidedLabel *m_title;
    ui::ElidedLabel *m_value;
};

class FileInfoCardGridView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSpacing = 16;

    FileInfoCardGridView(int crossAxisCount, double childAspectRatio, QWidget *parent = nullptr);

    int crossAxisCount() const { return m_crossAxisCount; }
    double childAspectRatio() const { return m_childAspectRatio; }
    void setShape(int crossAxisCount, double childAspectRatio);
    // Returns the list by value; the caller gets its own QList of the same card pointers.
    QList<FileInfoCard *> cards() const { return m_cards; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // Tells Qt layouts to ask heightForWidth for this grid's height, instead of using a fixed
    // height from sizeHint.
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void rebuild();
    void place();
    QSizeF tileSize(int width) const;
    bool explicitlyHidden() const;

    int m_crossAxisCount;
    double m_childAspectRatio;
    QList<FileInfoCard *> m_cards;
};
