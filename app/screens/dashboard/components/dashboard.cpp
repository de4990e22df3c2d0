/*
 * Shows the caption above a Responsive widget that holds three tile grids, one for each width
 * class. A window-width watcher calls updateShapes, which reshapes the mobile and desktop grids
 * through shapeFor; the tablet grid keeps the four columns and 1.0 ratio it was built with.
 */
#include "screens/dashboard/components/dashboard.h"

#include "responsive.h"
#include "screens/dashboard/components/file_info_card.h"

#include <QLabel>
#include <QVBoxLayout>

Dashboard::Dashboard(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("dashboardOverview"));
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    auto *caption = new QLabel(QStringLiteral("ÜBERSICHT"));
    caption->setObjectName(QStringLiteral("overviewCaption"));
    caption->setProperty("textStyle", "titleMedium");
    col->addWidget(caption);
    col->addSpacing(16);

    m_mobile = new FileInfoCardGridView(2, 1.3);
    m_tablet = new FileInfoCardGridView(4, 1.0);
    m_desktop = new FileInfoCardGridView(4, 1.1);
    m_responsive = new Responsive(m_mobile, m_tablet, m_desktop);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    m_responsive->setSizePolicy(policy);
    col->addWidget(m_responsive);
    new WindowWidthWatcher(this, [this] { updateShapes(); });
    updateShapes();
}

// For a mobile-class width under 650: 2 columns, ratio 1.3 above 350 (400 gives 1.3, 300 gives
// 1.0); otherwise 4 columns, ratio 1.0. Tablet gives 4 columns at ratio 1.0, and desktop 4 columns
// at 1.1 below 1400 and 1.4 from there.
Dashboard::Shape Dashboard::shapeFor(int w)
{
    switch (Responsive::classFor(w)) {
    case Responsive::WidthClass::Mobile:
        if (w < 650)
            return {2, w > 350 ? 1.3 : 1.0};
        return {4, 1.0};
    case Responsive::WidthClass::Tablet:
        return {4, 1.0};
    case Responsive::WidthClass::Desktop:
        break;
    }
    return {4, w < 1400 ? 1.1 : 1.4};
}

FileInfoCardGridView *Dashboard::currentGrid() const
{
    return qobject_cast<FileInfoCardGridView *>(m_responsive->currentChild());
}

void Dashboard::updateShapes()
{
    // The window's width decides, not the overview's.
    const int w = Responsive::windowWidth(this);
    // Clamps the width into each grid's class, so the hidden grids are shaped for the nearest
    // width in their class, for example the mobile grid at kTabletFrom - 1 on a desktop window.
    const Shape mobile = shapeFor(qMin(w, Responsive::kTabletFrom - 1));
    const Shape desktop = shapeFor(qMax(w, Responsive::kDesktopFrom));
    m_mobile->setShape(mobile.crossAxisCount, mobile.childAspectRatio);
    m_desktop->setShape(desktop.crossAxisCount, desktop.childAspectRatio);
    // The grid heights depend on their shapes, so the layout must ask for them again.
    updateGeometry();
}
