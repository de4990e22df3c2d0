#pragma once
// The content of the main screen: the header with the profile card, the
// overview tiles and the product list, which a pull (or F5) refreshes.

#include <QCoroTask>
#include <QWidget>

class Dashboard;
class Header;
class Services;
class QScrollArea;
class QVBoxLayout;

class DashboardScreen : public QWidget {
    Q_OBJECT
public:
    explicit DashboardScreen(QWidget *parent = nullptr);

    Header *header() const { return m_header; }
    Dashboard *overview() const { return m_overview; }
    Services *services() const { return m_services; }
    // The page scrolls when the window is too small for everything; then
    // the product list shows all its rows in it.
    QScrollArea *scrollArea() const { return m_scroll; }

    // Profile, then products; failures leave the previous values.
    QCoro::Task<void> _refresh();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void updateMargins();
    void updateListHeight();

    QScrollArea *m_scroll;
    QVBoxLayout *m_column;
    Header *m_header;
    Dashboard *m_overview;
    Services *m_services;
};
