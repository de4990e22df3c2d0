#include "screens/dashboard/dashboard_screen.h"

#include "main.h"
#include "responsive.h"
#include "screens/dashboard/components/dashboard.h"
#include "screens/dashboard/components/header.h"
#include "screens/dashboard/components/services.h"
#include "tavrel.h"
#include "ui/list_view.h"

#include <QEvent>
#include <QPointer>
#include <QVBoxLayout>

DashboardScreen::DashboardScreen(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("dashboardScreen"));
    m_column = new QVBoxLayout(this);
    m_column->setSpacing(0);
    m_header = new Header;
    m_column->addWidget(m_header);
    m_column->addSpacing(16);
    m_overview = new Dashboard;
    m_column->addWidget(m_overview);
    m_column->addSpacing(16);
    m_services = new Services;
    m_services->setMinimumHeight(200);
    m_column->addWidget(m_services, 1);
    connect(m_services->refreshArea(), &ui::RefreshScrollArea::refreshRequested, this,
            [this] { _refresh(); });
    updateMargins();
}

QCoro::Task<void> DashboardScreen::_refresh()
{
    QPointer<DashboardScreen> self(this);
    QPointer<Tavrel> controller(tavrel);
    m_services->refreshArea()->setRefreshing(true);
    if (controller)
        co_await controller->getProfileData();
    if (controller)
        co_await controller->getProducts();
    if (self)
        self->m_services->refreshArea()->setRefreshing(false);
}

bool DashboardScreen::event(QEvent *event)
{
    if (event->type() == QEvent::Show || event->type() == QEvent::ParentChange) {
        QWidget *w = window();
        if (w != m_window) {
            if (m_window)
                m_window->removeEventFilter(this);
            m_window = w != this ? w : nullptr;
            if (m_window)
                m_window->installEventFilter(this);
        }
        updateMargins();
    }
    return QWidget::event(event);
}

bool DashboardScreen::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window && event->type() == QEvent::Resize)
        updateMargins();
    return QWidget::eventFilter(watched, event);
}

void DashboardScreen::updateMargins()
{
    // 16 all round; except on mobile a further 16 stays free at the right.
    const int right = Responsive::isMobile(this) ? 16 : 32;
    m_column->setContentsMargins(16, 16, right, 16);
}
