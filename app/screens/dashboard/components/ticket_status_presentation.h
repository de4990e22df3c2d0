#pragma once
// Label and colour of a ticket's status, shared by the customer's and the
// staff's ticket screens. Statuses are matched exactly (case-sensitive).

#include <nlohmann/json.hpp>

#include <QColor>
#include <QList>
#include <QSize>
#include <QString>
#include <QWidget>

class QPainter;

struct TicketStatusEntry {
    QString status;
    QString label;
};

// The known statuses in the order of the filter chips after "Alle".
const QList<TicketStatusEntry> &ticketStatusLabels();
// The entry's label; the status text itself when it has none.
QString ticketStatusLabel(const QString &status);
QColor ticketStatusColor(const QString &status);
// A ticket's status as text; "" when absent or null.
QString ticketStatusOf(const nlohmann::ordered_json &ticket);

// The label in 11-pixel bold in the status colour on the colour at 15 %,
// corners of 10, 8 inside left and right and 4 above and below.
class TicketStatusPill : public QWidget {
    Q_OBJECT
public:
    explicit TicketStatusPill(const QString &status = {}, QWidget *parent = nullptr);
    void setStatus(const QString &status);
    QString status() const { return m_status; }
    QString label() const { return ticketStatusLabel(m_status); }
    QColor color() const { return ticketStatusColor(m_status); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    // For lists that paint their rows.
    static QFont labelFont();
    static QSize sizeFor(const QString &status);
    static void paint(QPainter &painter, const QRect &rect, const QString &status);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_status;
};
