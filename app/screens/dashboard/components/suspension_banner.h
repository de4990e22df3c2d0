#pragma once
// The suspension notice of the product open on a product screen: the
// reason, the time left and one call to action by the reason. Follows the
// controller's suspension fields; shows nothing when not suspended.

#include <QString>
#include <QWidget>

class QLabel;
class QPushButton;
enum class Destination;

class SuspensionBanner : public QWidget {
    Q_OBJECT
public:
    explicit SuspensionBanner(QWidget *parent = nullptr);

    // The banner text of a reason code (unknown codes: the one of "unknown").
    static QString reasonText(const QString &code);
    // "Zeit bis einschließlich 07.03.2025 (noch 1 Tag)".
    static QString timeText(const QString &lastDay, int daysLeft);

    QLabel *reasonLabel() const { return m_reason; }
    QLabel *timeLabel() const { return m_time; }
    QPushButton *actionButton() const { return m_action; }

private:
    void rebuild();

    QWidget *m_box = nullptr;
    QLabel *m_reason = nullptr;
    QLabel *m_time = nullptr;
    QPushButton *m_action = nullptr;
};
