#include "screens/main/main_screen.h"

#include "main.h"
#include "responsive.h"
#include "screens/dashboard/dashboard_screen.h"
#include "screens/main/components/side_menu.h"
#include "screens/main/login_username_prompt_screen.h"
#include "tavrel.h"
#include "ui/navigator.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextEdit>

MainScreen::MainScreen(QWidget *parent)
    : ui::Page(Options{.titleBar = false, .maxWidth = 0, .scrolls = false, .margins = {}}, parent)
{
    setObjectName(QStringLiteral("mainScreen"));
    m_body = new QWidget;
    m_body->setObjectName(QStringLiteral("mainScreenBody"));
    auto *row = new QHBoxLayout(m_body);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->setAlignment(Qt::AlignTop);
    m_docked = new SideMenu;
    m_docked->setDocked(true);
    row->addWidget(m_docked, 1);
    m_dashboard = new DashboardScreen;
    row->addWidget(m_dashboard, 5);
    content()->addWidget(m_body, 1);
    // In every width class the menu is also the screen's drawer.
    m_drawer = new SideMenu;
    m_drawer->setObjectName(QStringLiteral("sideMenuDrawer"));
    setDrawer(m_drawer);
    new WindowWidthWatcher(this, [this] { updateLayout(); });
    updateLayout();
}

bool MainScreen::isMenuDocked() const
{
    return !m_docked->isHidden();
}

void MainScreen::updateLayout()
{
    const bool desktop = Responsive::isDesktop(this);
    m_docked->setVisible(desktop);
    // Widening to desktop while the drawer is open: the docked menu takes over.
    if (desktop && isDrawerOpen())
        closeDrawer();
}

bool MainScreen::event(QEvent *event)
{
    if (event->type() == QEvent::Show && !m_loadStarted) {
        // Once the screen is on the stack, so the prompt lands on top of it.
        m_loadStarted = true;
        _load();
    }
    return ui::Page::event(event);
}

void MainScreen::mousePressEvent(QMouseEvent *event)
{
    // A tap on an empty spot takes the focus from a text field.
    QWidget *focused = QApplication::focusWidget();
    if (focused && isAncestorOf(focused)
        && (qobject_cast<QLineEdit *>(focused) || qobject_cast<QTextEdit *>(focused)
            || qobject_cast<QPlainTextEdit *>(focused) || qobject_cast<QAbstractSpinBox *>(focused)))
        focused->clearFocus();
    ui::Page::mousePressEvent(event);
}

QCoro::Task<void> MainScreen::_load()
{
    QPointer<MainScreen> self(this);
    QPointer<Tavrel> controller(tavrel);
    if (!controller)
        co_return;
    co_await controller->getProfileData();
    if (!controller)
        co_return;
    controller->getProducts();
    controller->getAffiliateData();
    // A failed profile load decides with the login name still held.
    if (self && controller->loginUsername.value().isEmpty() && !controller->loginUsernamePromptDismissed.value())
        ui::Navigator::instance().pushScreen(new LoginUsernamePromptScreen);
}
