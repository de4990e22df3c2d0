// Loaded into a program with LD_PRELOAD, so the program itself stays as it
// ships. It watches the paints of the program's widgets and, once the widget
// named in TAVREL_PROBE_WIDGET is visible and 300 ms have passed without a
// paint, writes the figures to TAVREL_PROBE_OUT and ends the process:
//
//   mapped_ms   first window exposed, from TAVREL_PROBE_T0_NS (CLOCK_REALTIME
//               of the launch, set by the launcher just before the exec)
//   settled_ms  the last paint before the quiet
//   cpu_ms      user and system time of the process until the last paint
//   rss_mb / pss_mb  resident and proportional memory when settled

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <sys/resource.h>

namespace {

constexpr qint64 kQuietNs = 300'000'000;
constexpr qint64 kGiveUpNs = 30'000'000'000;

qint64 nowNs()
{
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    return qint64(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

double cpuMs()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3
        + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

// Rss and Pss of the whole process, in MB, from smaps_rollup.
QPair<double, double> memoryMb()
{
    QFile file(QStringLiteral("/proc/self/smaps_rollup"));
    double rss = 0, pss = 0;
    if (file.open(QIODevice::ReadOnly)) {
        for (const QByteArray &line : file.readAll().split('\n')) {
            const QList<QByteArray> parts = line.simplified().split(' ');
            if (parts.size() < 2)
                continue;
            if (parts.at(0) == "Rss:")
                rss = parts.at(1).toDouble() / 1024.0;
            else if (parts.at(0) == "Pss:")
                pss = parts.at(1).toDouble() / 1024.0;
        }
    }
    return {rss, pss};
}

class Probe : public QObject {
public:
    explicit Probe(QObject *parent) : QObject(parent)
    {
        m_t0 = qEnvironmentVariable("TAVREL_PROBE_T0_NS").toLongLong();
        if (m_t0 <= 0)
            m_t0 = nowNs();
        m_widget = qEnvironmentVariable("TAVREL_PROBE_WIDGET");
        m_out = qEnvironmentVariable("TAVREL_PROBE_OUT");
        m_timer.setInterval(10);
        connect(&m_timer, &QTimer::timeout, this, [this] { check(); });
        m_timer.start();
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && watched->isWidgetType()) {
            m_lastPaint = nowNs();
            m_cpuAtLastPaint = cpuMs();
        } else if (event->type() == QEvent::Expose && m_mapped == 0) {
            m_mapped = nowNs();
        }
        return false;
    }

private:
    bool targetVisible() const
    {
        if (m_widget.isEmpty())
            return true;
        const auto widgets = QApplication::allWidgets();
        for (QWidget *w : widgets)
            if (w->objectName() == m_widget && w->isVisible())
                return true;
        return false;
    }

    void check()
    {
        const qint64 now = nowNs();
        if (now - m_t0 > kGiveUpNs) {
            QStringList shown;
            const auto widgets = QApplication::allWidgets();
            for (QWidget *w : widgets)
                if (w->isVisible() && !w->objectName().isEmpty())
                    shown << w->objectName();
            std::fprintf(stderr, "paint probe: \"%s\" never settled (last paint %.0f ms ago; shown: %s)\n",
                         qPrintable(m_widget), (now - m_lastPaint) / 1e6, qPrintable(shown.join(u' ')));
            std::_Exit(3);
        }
        if (m_lastPaint == 0 || now - m_lastPaint < kQuietNs || !targetVisible())
            return;
        const auto [rss, pss] = memoryMb();
        const QByteArray text = QByteArray("mapped_ms ") + QByteArray::number((m_mapped - m_t0) / 1e6, 'f', 2)
            + "\nsettled_ms " + QByteArray::number((m_lastPaint - m_t0) / 1e6, 'f', 2)
            + "\ncpu_ms " + QByteArray::number(m_cpuAtLastPaint, 'f', 2)
            + "\nrss_mb " + QByteArray::number(rss, 'f', 2)
            + "\npss_mb " + QByteArray::number(pss, 'f', 2) + "\n";
        QFile out(m_out);
        if (m_out.isEmpty() ? out.open(stdout, QIODevice::WriteOnly) : out.open(QIODevice::WriteOnly))
            out.write(text);
        out.close();
        // The figures are taken; the program's own shutdown is not measured.
        std::_Exit(0);
    }

    qint64 m_t0 = 0;
    qint64 m_mapped = 0;
    qint64 m_lastPaint = 0;
    double m_cpuAtLastPaint = 0;
    QString m_widget;
    QString m_out;
    QTimer m_timer;
};

void installProbe()
{
    // Only a widget program has anything to watch (the preload also reaches
    // helper processes).
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        return;
    auto *probe = new Probe(QCoreApplication::instance());
    QCoreApplication::instance()->installEventFilter(probe);
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(installProbe)
