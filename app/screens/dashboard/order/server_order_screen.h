#pragma once
// The order screen: one order form per orderable product type, chosen in a
// navigation bar at the bottom. Each tab starts its form afresh.

#include "ui/page.h"

#include <QList>

class OrderForm;
class QToolButton;
class QVBoxLayout;

class ServerOrderScreen : public ui::Page {
    Q_OBJECT
public:
    explicit ServerOrderScreen(QWidget *parent = nullptr);

    int index() const { return m_index; }
    // Shows the tab's form, a new one unless the tab is already shown.
    void selectTab(int index);
    OrderForm *form() const { return m_form; }
    QList<QToolButton *> tabs() const { return m_tabs; }

private:
    void showTab(int index);

    int m_index = 0;
    QVBoxLayout *m_body;
    OrderForm *m_form = nullptr;
    QList<QToolButton *> m_tabs;
};
