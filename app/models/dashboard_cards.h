#pragma once
// One overview tile of the dashboard.

#include <QColor>
#include <QString>

#include <functional>

struct DashboardInfo {
    QString icon; // Material Icons ligature name, e.g. "account_balance_wallet"
    QString title;
    QString value;
    QColor color;
    std::function<void()> onTap; // empty: not tappable
};
