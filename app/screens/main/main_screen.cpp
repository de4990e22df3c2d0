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
#include <QScrollArea>
#include <QTextEdit>

#include <functional>

namespace {

// The docked menu beside the dashboard: a sixth of the width (its labels and
// the user's name elide), the dashboard the rest. The menu's width does not
// count towards the screen's minimum: a window shrunk from desktop straight to
// phone width would otherwise be held wide until the menu hides.
class DockedMenuLayout : public QLayout {
public:
    DockedMenuLayout(QWidget *parent, SideMenu *menu, QWidget *body) : QLayout(parent), m_menu(menu), m_body(body)
    {
        setContentsMargins(0, 0, 0, 0);
        addChildWidget(menu);
        addChildWidget(body);
        m_items = {new QWidgetItem(menu), new QWidgetItem(body)};
    }
    ~DockedMenuLayout() override { qDeleteAll(m_items); }

    void addItem(QLayoutItem *item) override { m_items.append(item); }
    int count() const override { return int(m_items.size()); }
    QLayoutItem *itemAt(int index) const override { return m_items.value(index); }
    QLayoutItem *takeAt(int index) override
    {
        return index >= 0 && index < m_items.size() ? m_items.takeAt(index) : nullptr;
    }
    QSize sizeHint() const override { return m_items.value(1)->sizeHint(); }
    QSize minimumSize() const override { return m_items.value(1)->minimumSize(); }

    int menuWidth(int total) const
    {
        if (m_menu->isHidden())
            return 0;
        return total / 6;
    }

    void setGeometry(const QRect &rect) override
    {
        QLayout::setGeometry(rect);
        const int menu = menuWidth(rect.width());
        if (menu > 0)
            m_menu->setGeometry(rect.x(), rect.y(), menu, rect.height());
        m_body->setGeometry(rect.x() + menu, rect.y(), rect.width() - menu, rect.height());
    }

private:
    SideMenu *m_menu;
    QWidget *m_body;
    QList<QLayoutItem *> m_items;
};

// The widgets under w that take Tab, in the order their layouts show them
// (a scroll area's content, children placed by hand in their own order).
void collectTabStops(QWidget *w, QList<QWidget *> &out)
{
    if (w->focusPolicy() & Qt::TabFocus)
        out << w;
    if (auto *area = qobject_cast<QScrollArea *>(w)) {
        if (area->widget())
            collectTabStops(area->widget(), out);
        return;
    }
    QList<QWidget *> inLayout;
    std::function<void(QLayout *)> walk = [&](QLayout *layout) {
        for (int i = 0; i < layout->count(); ++i) {
            QLayoutItem *item = layout->itemAt(i);
            if (QWidget *child = item->widget())
                inLayout << child;
            else if (QLayout *sub = item->layout())
                walk(sub);
        }
    };
    if (w->layout())
        walk(w->layout());
    for (QObject *o : w->children()) {
        auto *child = qobject_cast<QWidget *>(o);
        if (child && !child->isWindow() && !inLayout.contains(child))
            inLayout << child;
    }
    for (QWidget *child : std::as_const(inLayout))
        if (child->parentWidget() == w)
            collectTabStops(child, out);
}

} // namespace

MainScreen::MainScreen(QWidget *parent)
    : ui::Page(Options{.titleBar = false, .maxWidth = 0, .scrolls = false, .margins = {}, .root = true}, parent)
{
    setObjectName(QStringLiteral("mainScreen"));
    m_body = new QWidget;
    m_body->setObjectName(QStringLiteral("mainScreenBody"));
    content()->addWidget(m_body, 1);
    m_docked = new SideMenu(m_body);
    m_docked->setDocked(true);
    m_dashboard = new DashboardScreen(m_body);
    new DockedMenuLayout(m_body, m_docked, m_dashboard);
    // In every width class the menu is also the screen's drawer. It holds
    // nothing of its own (it shows the controller's values), so it waits
    // until it is first opened rather than lengthen the screen's first turn.
    setDrawer([] {
        auto *menu = new SideMenu;
        menu->setObjectName(QStringLiteral("sideMenuDrawer"));
        return static_cast<QWidget *>(menu);
    });
    new WindowWidthWatcher(this, [this] { updateLayout(); });
    updateLayout();
    applyReadingOrder();
}

void MainScreen::applyReadingOrder()
{
    QList<QWidget *> stops;
    collectTabStops(m_body, stops);
    for (qsizetype i = 1; i < stops.size(); ++i)
        QWidget::setTabOrder(stops.at(i - 1), stops.at(i));
}

bool MainScreen::focusNextPrevChild(bool next)
{
    // The tiles are built anew when their values change, and new widgets
    // join the chain at its end.
    applyReadingOrder();
    return ui::Page::focusNextPrevChild(next);
}

SideMenu *MainScreen::drawerMenu()
{
    return static_cast<SideMenu *>(drawer());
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
    if (event->type() == QEvent::Show)
        applyReadingOrder();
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
    // A failed profile load decides with the login name read before in this
    // session; with none read yet, the empty name is nobody's and asks nothing.
    if (self && controller->profileRead() && controller->loginUsername.value().isEmpty()
        && !controller->loginUsernamePromptDismissed.value())
        ui::Navigator::instance().pushScreen(new LoginUsernamePromptScreen);
}
