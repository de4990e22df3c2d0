/*
 * Builds the full-width "Verlängern" button with 16 px side margins. The button has a fixed height
 * and a 20 px font. A click pushes the renewal destination; the button keeps no state of its own.
 */
#include "screens/dashboard/components/renew_button.h"

#include "screens/destinations.h"
#include "theme/app_theme.h"

#include <QPushButton>
#include <QVBoxLayout>

RenewButton::RenewButton(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("renewButton"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(16, 0, 16, 0);
    m_button = new QPushButton(QStringLiteral("Verlängern"));
    m_button->setObjectName(QStringLiteral("renewButtonButton"));
    m_button->setFixedHeight(60);
    m_button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    QFont f = AppTheme::textTheme().labelLarge;
    f.setPixelSize(20);
    m_button->setFont(f);
    m_button->setStyleSheet(QStringLiteral(
        "QPushButton#renewButtonButton { font-size: 20px; padding: 0 24px; min-height: 56px; max-height: 56px; }"));
    outer->addWidget(m_button);
    // The lambda captures nothing, so the click only pushes the renew destination.
    connect(m_button, &QPushButton::clicked, this, [] { pushDestination(Destination::renew); });
}
