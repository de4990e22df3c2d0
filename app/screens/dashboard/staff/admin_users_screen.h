#pragma once
// The staff's list of customer accounts: a search field (searches after a
// pause in typing) and pages that load as the list nears its end. Only the
// newest page load or search is applied.

#include "ui/page.h"

#include <QCoroTask>
#include <QList>
#include <QString>

class QTimer;
namespace ui {
class InputField;
class ListView;
class Spinner;
template <class T>
class RowModel;
} // namespace ui

struct AdminUserItem {
    QString id;
    QString name; // the full name, else the e-mail address
    QString email;
    std::optional<QString> company;
    bool banned = false;
    bool operator==(const AdminUserItem &other) const = default;
};

class AdminUsersScreen : public ui::Page {
    Q_OBJECT
public:
    explicit AdminUsersScreen(QWidget *parent = nullptr);

    QCoro::Task<void> _loadUsers(int page = 1);
    QCoro::Task<void> _search(QString query);
    void _onChanged(const QString &text);
    void _onScroll();
    bool _isSearching() const;

    // For tests.
    ui::InputField *searchField() const { return m_search; }
    ui::ListView *listView() const { return m_list; }
    const ui::RowModel<AdminUserItem> *model() const { return m_model; }
    int currentPage() const { return _currentPage; }
    int lastPage() const { return _lastPage; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void _handleLoadFailure(int page);
    void render();
    void openUser(const QString &id);

    bool _loading = false;
    bool _loadingMore = false;
    bool _error = false;
    QList<AdminUserItem> _users;
    QTimer *_debounce;
    QString m_pendingQuery;
    bool m_holdAfterFailure = false;
    bool m_filling = false; // a page's rows are still coming in
    int _currentPage = 1;
    int _lastPage = 1;
    int _requestSeq = 0; // the list's newest load (ListView::isLatestLoad)

    ui::InputField *m_search;
    ui::ListView *m_list;
    ui::RowModel<AdminUserItem> *m_model;
    ui::Spinner *m_moreSpinner;
};
