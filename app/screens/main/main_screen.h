#pragma once
// The shell a signed-in user works in: the dashboard and the side menu,
// docked at the left from 1100 wide, else a drawer the header's menu button
// opens. Refreshes the account data when it opens and may offer the
// login-name prompt.

#include "ui/page.h"

#include <QCoroTask>

class DashboardScreen;
class SideMenu;

class MainScreen : public ui::Page {
    Q_OBJECT
public:
    explicit MainScreen(QWidget *parent = nullptr);

    DashboardScreen *dashboard() const { return m_dashboard; }
    SideMenu *dockedMenu() const { return m_docked; }
    // Built when the drawer first opens (or here, when asked first).
    SideMenu *drawerMenu();
    bool isMenuDocked() const;

    // Profile first, then products and affiliate figures without waiting;
    // then the login-name prompt when the account has none.
    QCoro::Task<void> _load();

protected:
    bool event(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    bool focusNextPrevChild(bool next) override;

private:
    void updateLayout();
    // Tab goes as the page reads: the docked menu at the left, then the
    // dashboard from top to bottom, whatever was built (or rebuilt) when.
    void applyReadingOrder();

    QWidget *m_body;
    SideMenu *m_docked;
    DashboardScreen *m_dashboard;
    bool m_loadStarted = false;
};
