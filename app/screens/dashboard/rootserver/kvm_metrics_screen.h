#pragma once
// Live state of the server: processor and memory charts of the last readings,
// disk use, uptime and traffic; polled every 5 seconds while open.

#include "ui/page.h"

#include <QColor>
#include <QCoroTask>
#include <QList>
#include <QTimer>

#include <nlohmann/json.hpp>

#include <memory>
#include <optional>

class LineChart;
class QLabel;
class QStackedLayout;
namespace ui { class ListView; }

class KvmMetricsScreen : public ui::Page {
    Q_OBJECT
public:
    static constexpr int kHistory = 30;
    static constexpr int kPollMs = 5000;

    explicit KvmMetricsScreen(QWidget *parent = nullptr);
    ~KvmMetricsScreen() override;

    QCoro::Task<void> _load();
    QCoro::Task<void> _poll();
    void _recordSample(const nlohmann::ordered_json &status);
    static QString _formatUptime(qint64 seconds);
    static QColor loadColor(double percent);
    // Nearest value with that many decimals, halves away from zero.
    static QString fixed(std::optional<double> value, int decimals); // "–" when absent

    const QList<double> &cpuHistory() const { return m_cpu; }
    const QList<double> &memoryHistory() const { return m_memory; }
    bool isLoading() const;
    bool hasFailed() const;
    bool isPollInFlight() const { return m_pollInFlight; }
    ui::ListView *list() const { return m_list; }
    QTimer *pollTimer() { return &m_timer; }

    struct Card;

private:
    void showStatus();

    bool m_pollInFlight = false;
    std::optional<nlohmann::ordered_json> m_status;
    QList<double> m_cpu;
    QList<double> m_memory;
    // Requests are numbered when sent; a reply older than the last recorded
    // reading is dropped, so readings stay in time order.
    quint64 m_sent = 0;
    quint64 m_recorded = 0;
    QTimer m_timer;
    ui::ListView *m_list;
    std::unique_ptr<Card> m_cpuCard;
    std::unique_ptr<Card> m_memoryCard;
    std::unique_ptr<Card> m_diskCard;
    QLabel *m_uptime;
    QLabel *m_netIn;
    QLabel *m_netOut;
    QLabel *m_traffic;
};
