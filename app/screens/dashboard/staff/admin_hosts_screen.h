#pragma once
// The staff's live view of the hosting machines: per host whether it is up,
// its CPU, memory and disk usage as bars, and the customer resources on it.
// Refreshes itself silently every 30 seconds while open.

#include "ui/page.h"

#include <QColor>
#include <QCoroTask>
#include <QList>

#include <nlohmann/json.hpp>

#include <optional>

#include <QFrame>

class IconBadge;
class QLabel;
class QStackedLayout;
class QTimer;
class QVBoxLayout;
class HostCard;
class StatBar;
namespace ui {
class RefreshScrollArea;
}

// The usage colour of a percentage (unrounded); faint white when absent.
QColor hostLoadColor(std::optional<double> percent);
// "46%" (rounded), or an en dash when absent.
QString hostLoadFigure(std::optional<double> percent);
// A resource's dot: green for "active", amber otherwise.
QColor hostResourceColor(const QString &status);

class AdminHostsScreen : public ui::Page {
    Q_OBJECT
public:
    explicit AdminHostsScreen(QWidget *parent = nullptr);

    QCoro::Task<void> _load(bool silent = false);

    // For tests.
    QList<HostCard *> cards() const { return m_cards; }
    QTimer *timer() const { return _timer; }
    QWidget *failedView() const { return m_failedPage; }
    QWidget *emptyView() const;
    QWidget *currentView() const;

private:
    void render();

    bool _loading = true;
    bool _error = false;
    nlohmann::ordered_json _hosts = nlohmann::ordered_json::array();
    QTimer *_timer;

    quint64 m_generation = 0;
    bool m_inFlight = false;
    QStackedLayout *m_pages;
    QWidget *m_loadingPage;
    QWidget *m_failedPage;
    ui::RefreshScrollArea *m_emptyArea;
    ui::RefreshScrollArea *m_cardArea;
    QVBoxLayout *m_cardLayout;
    QList<HostCard *> m_cards;
};

// One host's card; updates itself in place when the host's data changes.
class HostCard : public QFrame {
    Q_OBJECT
public:
    explicit HostCard(QWidget *parent = nullptr);
    void setHost(const nlohmann::ordered_json &host);
    const nlohmann::ordered_json &host() const { return m_host; }

private:
    nlohmann::ordered_json m_host;
    IconBadge *m_badge = nullptr;
    class QHBoxLayout *m_top;
    QLabel *m_name;
    QLabel *m_count;
    QList<StatBar *> m_bars;
    QWidget *m_divider;
    QWidget *m_resources;
    QVBoxLayout *m_resourceLayout;
};
