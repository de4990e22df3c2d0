#include "screens/dashboard/dashboard_screen.h"

#include "main.h"
#include "responsive.h"
#include "screens/dashboard/components/dashboard.h"
#include "screens/dashboard/components/header.h"
#include "screens/dashboard/components/services.h"
#include "tavrel.h"
#include "ui/list_view.h"

#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// The column inside the page's scroll area: the window's height when that
// holds everything, else the least everything needs (the tiles whole, the
// product list with all its rows), and the page scrolls.
class DashboardColumn : public QWidget {
public:
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override
    {
        return layout() ? layout()->totalMinimumHeightForWidth(width) : QWidget::heightForWidth(width);
    }
};

} // namespace

DashboardScreen::DashboardScreen(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("dashboardScreen"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_scroll = new QScrollArea;
    m_scroll->setObjectName(QStringLiteral("dashboardScroll"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *column = new DashboardColumn;
    column->setObjectName(QStringLiteral("dashboardColumn"));
    m_scroll->setWidget(column);
    outer->addWidget(m_scroll);
    m_column = new QVBoxLayout(column);
    m_column->setSpacing(0);
    m_header = new Header;
    m_column->addWidget(m_header);
    m_column->addSpacing(16);
    m_overview = new Dashboard;
    m_column->addWidget(m_overview);
    m_column->addSpacing(16);
    m_services = new Services;
    m_column->addWidget(m_services, 1);
    connect(m_services->refreshArea(), &ui::RefreshScrollArea::refreshRequested, this,
            [this] { _refresh(); });
    connect(m_services, &Services::boxedMinimumHeightChanged, this, &DashboardScreen::updateListHeight);
    m_scroll->installEventFilter(this);
    new WindowWidthWatcher(this, [this] { updateMargins(); });
    updateMargins();
}

bool DashboardScreen::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_scroll && event->type() == QEvent::Resize)
        updateListHeight();
    return QWidget::eventFilter(watched, event);
}

void DashboardScreen::updateListHeight()
{
    // With room for the header, the tiles and a few rows, the list scrolls
    // below them (the page stands still); with less, the page scrolls and
    // the list is shown whole in it, so nothing scrolls inside a scroll.
    // Measured without the page's scroll bar, which the choice brings.
    const QSize room = m_scroll->maximumViewportSize();
    const int others = m_column->totalMinimumHeightForWidth(room.width()) - m_services->minimumHeight();
    m_services->setShowsAllRows(room.height() < others + m_services->boxedMinimumHeight());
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

void DashboardScreen::updateMargins()
{
    // 16 all round; except on mobile a further 16 stays free at the right.
    const int right = Responsive::isMobile(this) ? 16 : 32;
    m_column->setContentsMargins(16, 16, right, 16);
    updateListHeight();
}
