#pragma once
// The management screen of one game server: header card, suspension banner,
// the grid of power actions and tools, and the renew button.

#include "ui/page.h"

#include <QCoroTask>

class ActionGrid;
class ProductInfoCard;
class QVBoxLayout;

class ProductGameserverScreen : public ui::Page {
    Q_OBJECT
public:
    explicit ProductGameserverScreen(QWidget *parent = nullptr);

    ProductInfoCard *buildInfos() const;
    QCoro::Task<void> _power(QString action);
    QCoro::Task<void> _editDisplayName();

    ActionGrid *grid() const { return m_grid; }
    ProductInfoCard *card() const { return m_card; }
    bool isBusy() const { return m_busy; }

private:
    void rebuild();
    void rebuildGrid();
    void openTool(QWidget *screen);

    bool m_busy = false;
    QVBoxLayout *m_cardSlot;
    QVBoxLayout *m_gridSlot;
    ProductInfoCard *m_card = nullptr;
    ActionGrid *m_grid = nullptr;
};
