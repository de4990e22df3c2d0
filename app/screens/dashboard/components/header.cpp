/*
 * Builds the dashboard header as one horizontal row: a round menu button, the title, a stretch,
 * and the profile card at the right end. The menu button and the title are shown or hidden by the
 * window's width class. This is set once in the constructor and again whenever the watched window
 * width changes.
 */
#include "screens/dashboard/components/header.h"

#include "main.h"
#include "responsive.h"
#include "screens/dashboard/components/profile_card.h"
#include "tavrel.h"
#include "theme/app_theme.h"
#include "theme/icons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

Header::Header(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("dashboardHeader"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);

    m_menu = new QPushButton;
    m_menu->setObjectName(QStringLiteral("menuButton"));
    m_menu->setProperty("kind", QStringLiteral("text"));
    m_menu->setIcon(icons::icon(QStringLiteral("menu"), Qt::white, 26));
    m_menu->setIconSize(QSize(26, 26));
    m_menu->setFixedSize(44, 44);
    m_menu->setToolTip(QStringLiteral("Menü"));
    m_menu->setAccessibleName(QStringLiteral("Menü"));
    // The theme's min-height would win over a fixed size set in code; 40
    // inside the theme's 2 px border.
    m_menu->setStyleSheet(QStringLiteral("QPushButton#menuButton { padding: 0; border-radius: 22px;"
                                         " min-width: 40px; max-width: 40px; min-height: 40px; max-height: 40px; }"
                                         "QPushButton#menuButton:hover { background: %1; }")
                              .arg(theme::css(theme::white(0.06))));
    // Without a controller, the button does nothing.
    connect(m_menu, &QPushButton::clicked, this, [this] {
        if (tavrel)
            tavrel->openMenu(this);
    });
    row->addWidget(m_menu, 0, Qt::AlignVCenter);

    m_title = new QLabel(QStringLiteral("Dashboard"));
    m_title->setObjectName(QStringLiteral("dashboardTitle"));
    m_title->setProperty("textStyle", "titleLarge");
    row->addWidget(m_title, 0, Qt::AlignVCenter);
    // The stretch takes the free space, so the profile card sits at the right end.
    row->addStretch(1);

    m_card = new ProfileCard;
    row->addWidget(m_card, 0, Qt::AlignVCenter);
    // Calls updateForWidth whenever the window width changes; the direct call after it sets the
    // starting state.
    new WindowWidthWatcher(this, [this] { updateForWidth(); });
    updateForWidth();
}

void Header::updateForWidth()
{
    // The width classes follow the window, not the header.
    m_menu->setVisible(!Responsive::isDesktop(this));
    m_title->setVisible(!Responsive::isMobile(this));
}
