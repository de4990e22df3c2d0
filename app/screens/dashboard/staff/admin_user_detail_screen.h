#pragma once
// The staff's read-only view of one customer account: its data, its active
// products and its recent tickets (each opens the staff conversation).

#include "ui/page.h"

#include <QCoroTask>
#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

class QLabel;
class QPushButton;
class QVBoxLayout;
namespace ui {
class ObjectView;
class RefreshScrollArea;
}

// "12.50€" from the balance's text form; 0 when absent or not a number.
QString adminBalanceText(const nlohmann::ordered_json &user);
// The icon of a product type.
QString adminProductIcon(const QString &type);

class AdminUserDetailScreen : public ui::Page {
    Q_OBJECT
public:
    explicit AdminUserDetailScreen(QString userId, QWidget *parent = nullptr);

    const QString userId;

    QCoro::Task<void> _load();

    // For tests.
    QLabel *failedLabel() const { return m_failedLabel; }
    QPushButton *retryButton() const { return m_retry; }
    QWidget *detail() const { return m_detail; }
    ui::RefreshScrollArea *scrollArea() const { return m_area; }

private:
    QWidget *_infoCard();
    QWidget *_productsCard();
    QWidget *_ticketsCard();
    QWidget *_infoRow(const QString &icon, const QString &label, const QString &value, const QColor &valueColor = {});
    void render();

    bool _loading = true;
    bool _error = false;
    std::optional<nlohmann::ordered_json> _user;

    ui::ObjectView *m_view;
    QLabel *m_failedLabel;
    QPushButton *m_retry;
    ui::RefreshScrollArea *m_area;
    QWidget *m_detail = nullptr;
};
