/*
 * Staff list of all users. It offers paged browsing with endless scrolling and a debounced search
 * of at least two characters that replaces the list. The flags _loading, _loadingMore, _error,
 * m_filling and m_holdAfterFailure, together with the page counters, drive render() and
 * _onScroll(). Each load takes _requestSeq from the list and ignores any reply that is no longer
 * the latest. Rows are AdminUserItem values in a RowModel, painted by UserTile; activating a row
 * pushes the user detail screen. Scrolling, range changes, a downward wheel turn and each finished
 * page all call _onScroll, which loads the next page near the end.
 */
#include "screens/dashboard/staff/admin_users_screen.h"

#include "api/reply.h"
#include "main.h"
#include "screens/dashboard/staff/admin_user_detail_screen.h"
#include "screens/screen_cycle.h"
#include "tavrel.h"
#include "theme/app_theme.h"
#include "theme/icons.h"
#include "ui/clock.h"
#include "ui/input_field.h"
#include "ui/list_view.h"
#include "ui/max_content_width.h"
#include "ui/navigator.h"
#include "ui/overlays.h"
#include "ui/plain_text.h"
#include "ui/row_model.h"
#include "ui/slices.h"
#include "ui/spinner.h"
#include "ui/unsaved_input.h"

#include <QAbstractItemDelegate>
#include <QAction>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <limits>

namespace {

// kBadge is the side of the round person badge in pixels. kNearEnd is how many pixels before the
// scroll maximum already count as the end.
constexpr int kBadge = 40;
constexpr int kNearEnd = 200;

QFont nameFont() { return theme::font(theme::kBodyFamily, 700, 15); }
QFont emailFont() { return theme::font(theme::kBodyFamily, 400, 12); }
QFont companyFont() { return theme::font(theme::kBodyFamily, 400, 11); }

// Role mapping: UserRole is the id, UserRole + 1 is the banned flag, and UserRole + 2 is the
// company, empty when there is none. Screen readers hear " (gesperrt)" after a banned user's name.
QVariant rowData(const AdminUserItem &user, int role)
{
    switch (role) {
    case Qt::DisplayRole:
        return user.name;
    case Qt::AccessibleTextRole:
        return user.banned ? user.name + QStringLiteral(" (gesperrt)") : user.name;
    case Qt::AccessibleDescriptionRole:
        return user.email;
    case Qt::UserRole:
        return user.id;
    case Qt::UserRole + 1:
        return user.banned;
    case Qt::UserRole + 2:
        return user.company.value_or(QString());
    default:
        return {};
    }
}

// Paints each row from the model's AdminUserItem, not from index data. The model is parented to
// the screen and the delegate to the list, so both live as long as the screen.
class UserTile : public QAbstractItemDelegate {
public:
    UserTile(const ui::RowModel<AdminUserItem> *model, QObject *parent) : QAbstractItemDelegate(parent), m_model(model)
    {
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const AdminUserItem &user = m_model->at(index.row());
        const QRect rect = option.rect;
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        QPainterPath tile;
        tile.addRoundedRect(QRectF(rect), 12, 12);
        painter->fillPath(tile, theme::kSurface);
        if (option.state & (QStyle::State_Sunken | QStyle::State_MouseOver))
            painter->fillPath(tile, theme::white(option.state & QStyle::State_Sunken ? 0.08 : 0.04));
        if (option.state & QStyle::State_HasFocus) {
            painter->save();
            // The 2px focus pen is centred on the tile's outline. The clip keeps its outer half
            // from spilling past the row's rect.
            painter->setClipRect(rect);
            painter->setPen(QPen(theme::withOpacity(theme::kAccent, 0.8), 2));
            painter->drawPath(tile);
            painter->restore();
        }
        const QRect c = rect.adjusted(12, 12, -12, -12);
        const QColor color = user.banned ? theme::kRed : theme::kAccent;
        const QRect badge(c.left(), c.top() + (c.height() - kBadge) / 2, kBadge, kBadge);
        painter->setPen(Qt::NoPen);
        painter->setBrush(theme::withOpacity(color, 0.15));
        painter->drawRoundedRect(badge, 14, 14);
        icons::paint(*painter, badge, QStringLiteral("person"), color, kBadge / 2);

        // right is one past the last content pixel. A banned user's block icon takes the last
        // 18px, plus a 12px gap before the text.
        int right = c.right() + 1;
        if (user.banned) {
            const QRect block(right - 18, c.top() + (c.height() - 18) / 2, 18, 18);
            icons::paint(*painter, block, QStringLiteral("block"), theme::kRed, 18);
            right = block.left() - 12;
        }
        const int left = badge.right() + 1 + 12;
        // qMax keeps a very narrow row from giving the text a negative width.
        const int width = qMax(0, right - left);
        const QFontMetrics nm(nameFont()), em(emailFont()), cm(companyFont());
        // The company line counts only when present, so two-line tiles are centred vertically as
        // well.
        const int textHeight = nm.height() + em.height() + (user.company ? cm.height() : 0);
        int y = c.top() + (c.height() - textHeight) / 2;
        auto line = [&](const QFont &font, const QFontMetrics &fm, const QColor &pen, const QString &text) {
            painter->setFont(font);
            painter->setPen(pen);
            painter->drawText(QRect(left, y, width, fm.height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                              fm.elidedText(ui::oneLineText(text), Qt::ElideRight, width));
            y += fm.height();
        };
        line(nameFont(), nm, theme::kWhite, user.name);
        line(emailFont(), em, theme::white(0.54), user.email);
        if (user.company)
            line(companyFont(), cm, theme::white(0.38), *user.company);
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const override
    {
        const int text = QFontMetrics(nameFont()).height() + QFontMetrics(emailFont()).height()
            + QFontMetrics(companyFont()).height();
        // The height always reserves the company line, so every row is the same height. Each row
        // is 24px of padding plus the larger of 40 and the three text lines.
        return {option.rect.width(), 12 + qMax(kBadge, text) + 12};
    }

private:
    const ui::RowModel<AdminUserItem> *m_model;
};

// One entry of a list; none for an entry that is no user.
std::optional<AdminUserItem> userOf(const api::Json &u)
{
    if (!u.is_object())
        return std::nullopt;
    AdminUserItem item;
    item.id = api::textOf(u, "id");
    item.email = api::textOf(u, "email");
    item.name = (api::textOf(u, "firstname") + QLatin1Char(' ') + api::textOf(u, "lastname")).trimmed();
    if (item.name.isEmpty())
        item.name = item.email;
    item.company = api::optionalTextOf(u, "company_name"); // null is no company
    const auto banned = u.find("banned_at");
    item.banned = banned != u.end() && !banned->is_null();
    return item;
}

// A reply that is not an array is a failure (nullopt). Entries that are not objects are skipped,
// and the rest keep their order.
std::optional<QList<AdminUserItem>> usersOf(const api::Json &list)
{
    if (!list.is_array())
        return std::nullopt;
    QList<AdminUserItem> out;
    out.reserve(qsizetype(list.size()));
    for (const api::Json &u : list)
        if (std::optional<AdminUserItem> item = userOf(u))
            out.append(*item);
    return out;
}

// An integer, or a text holding one; else the fallback.
int pageNumber(const api::Json &reply, const char *key, int fallback)
{
    const auto it = reply.find(key);
    if (it == reply.end())
        return fallback;
    if (it->is_number_integer()) {
        const std::optional<qint64> n = api::wholeNumber(*it);
        return n && *n >= 0 && *n <= std::numeric_limits<int>::max() ? int(*n) : fallback;
    }
    if (it->is_string()) {
        const std::optional<qint64> n = api::integerOfText(api::textOf(*it));
        return n && *n >= 0 && *n <= std::numeric_limits<int>::max() ? int(*n) : fallback;
    }
    return fallback;
}

} // namespace

AdminUsersScreen::AdminUsersScreen(QWidget *parent)
    : ui::Page(Options{.title = QStringLiteral("Nutzer"), .maxWidth = 0, .scrolls = false,
                       .margins = QMargins(0, 0, 0, 0)},
               parent)
{
    setObjectName(QStringLiteral("adminUsersScreen"));
    QVBoxLayout *v = content();

    auto *searchRow = new QWidget;
    auto *sr = new QVBoxLayout(searchRow);
    sr->setContentsMargins(16, 8, 16, 8);
    m_search = new ui::InputField;
    m_search->setObjectName(QStringLiteral("adminUserSearch"));
    m_search->setPlaceholderText(QStringLiteral("Name, E-Mail oder Firma suchen..."));
    m_search->addAction(icons::icon(QStringLiteral("search"), theme::white(0.54), 20), QLineEdit::LeadingPosition);
    // A search is quickly typed again: a link need not ask before replacing it.
    ui::setTextIsNoWork(m_search);
    sr->addWidget(m_search);
    v->addWidget(new ui::MaxContentWidth(searchRow, theme::kListColumn + 32));

    m_list = new ui::ListView;
    m_list->setObjectName(QStringLiteral("adminUserList"));
    // Rows are keyed by user id for the RowModel.
    m_model = new ui::RowModel<AdminUserItem>([](const AdminUserItem &u) { return u.id; }, rowData, this);
    m_list->setModel(m_model);
    m_list->setDelegate(new UserTile(m_model, m_list));
    m_list->setSpacing(10);
    m_list->setContentMargins(QMargins(16, 8, 16, 16));
    m_list->setMaxContentWidth(theme::kListColumn);
    m_list->setEmptyMessage(QStringLiteral("Keine Treffer"));
    // This list has no pull to refresh.
    m_list->scrollArea()->setRefreshEnabled(false);
    v->addWidget(m_list, 1);

    m_moreSpinner = new ui::Spinner(24);
    m_moreSpinner->setObjectName(QStringLiteral("adminUsersMore"));
    auto *moreRow = new QWidget;
    auto *mr = new QVBoxLayout(moreRow);
    mr->setContentsMargins(0, 16, 0, 16);
    mr->addWidget(m_moreSpinner, 0, Qt::AlignHCenter);
    // Hidden at first; render() shows this row through the spinner's parent while _loadingMore is
    // set.
    moreRow->setVisible(false);
    v->addWidget(moreRow);

    _debounce = new QTimer(this);
    _debounce->setSingleShot(true);
    // The timeout reads m_pendingQuery when it fires, so only the last query typed within the
    // delay is searched.
    connect(_debounce, &QTimer::timeout, this, [this] { _search(m_pendingQuery); });
    connect(m_search, &QLineEdit::textChanged, this, &AdminUsersScreen::_onChanged);
    connect(m_list, &ui::ListView::activated, this, [this](const QModelIndex &index) {
        if (index.isValid() && index.row() < m_model->rowCount())
            openUser(m_model->at(index.row()).id);
    });
    QScrollBar *bar = m_list->scrollArea()->verticalScrollBar();
    connect(bar, &QScrollBar::valueChanged, this, [this] {
        // Any real scroll lifts the hold that a failed later page set.
        m_holdAfterFailure = false;
        _onScroll();
    });
    // A page that does not fill the view gives no scroll: check after each
    // change of the range too (a tall window, a resize).
    connect(bar, &QScrollBar::rangeChanged, this, [this] {
        // Deferred to the next event loop turn so the layout has settled before _onScroll measures
        // the bar. It is skipped while a failed page is on hold.
        QTimer::singleShot(0, this, [this] {
            if (!m_holdAfterFailure)
                _onScroll();
        });
    });

    // Rows that do not fill the view cannot scroll: a wheel turn downwards
    // there still asks for the next page (again after a failed one).
    m_list->scrollArea()->viewport()->installEventFilter(this);

    _loadUsers(1);
}

bool AdminUsersScreen::eventFilter(QObject *watched, QEvent *event)
{
    // Only a downward turn over the viewport counts. The event is still passed on, so normal
    // scrolling is unaffected.
    if (event->type() == QEvent::Wheel && watched == m_list->scrollArea()->viewport()
        && static_cast<QWheelEvent *>(event)->angleDelta().y() < 0)
        QTimer::singleShot(0, this, [this] {
            m_holdAfterFailure = false;
            _onScroll();
        });
    return ui::Page::eventFilter(watched, event);
}

bool AdminUsersScreen::_isSearching() const
{
    // At least two characters after trimming count as a search, the same threshold that _onChanged
    // uses.
    return m_search->text().trimmed().size() >= 2;
}

void AdminUsersScreen::render()
{
    if (auto *moreRow = m_moreSpinner->parentWidget())
        moreRow->setVisible(_loadingMore);
    // The list numbers what it shows; _requestSeq is the newest number, and
    // only the load that holds it may show its reply.
    if (_loading) {
        // While loading, the current rows are handed to the model before the list switches to its
        // loading state, and setLoading's number becomes the newest.
        m_model->setRows(_users);
        _requestSeq = m_list->setLoading();
        return;
    }
    if (_error) {
        // The failure path does not change _requestSeq.
        m_model->setRows({});
        m_list->setFailed(QStringLiteral("Suche konnte nicht ausgeführt werden."));
        // No retry here: editing the search loads again.
        if (m_list->retryButton())
            m_list->retryButton()->hide();
        return;
    }
    m_model->setRows(_users);
    _requestSeq = m_list->showRows();
}

// A call for page 1 reloads from scratch. Any later page is appended, with the spinner row shown
// below the list.
QCoro::Task<void> AdminUsersScreen::_loadUsers(int page)
{
    const QPointer<QObject> alive = screens::lifetimeOf(this);
    m_filling = false;
    if (page == 1) {
        _loading = true;
        _error = false;
    } else {
        _loadingMore = true;
    }
    render();
    // render() just took a new number from the list, so seq belongs to this load. An older load
    // still waiting fails isLatestLoad and is dropped.
    int seq = _requestSeq;
    QPointer<Tavrel> t(::tavrel);
    std::optional<api::Json> result;
    if (t)
        result = co_await t->getAdminUsers(page);
    if (!alive || !m_list->isLatestLoad(seq))
        co_return;
    if (!result || !result->is_object()) {
        _handleLoadFailure(page);
        co_return;
    }
    const auto list = result->find("users");
    // A users key that is not an array is a failure. A reply without the key counts as an empty
    // page.
    if (list != result->end() && !list->is_array()) {
        _handleLoadFailure(page);
        co_return;
    }
    // A long page becomes rows in slices; the first screenful of a first
    // page shows at once. A newer load or leaving ends the filling.
    std::optional<QList<AdminUserItem>> users(std::in_place);
    if (list != result->end()) {
        users->reserve(qsizetype(list->size()));
        ui::Slices slices(this);
        // Only a first page reaching an empty list shows early. After kFirstRows rows it renders,
        // which takes a new number, so seq is read again.
        bool early = page == 1 && m_model->rowCount() == 0;
        for (const api::Json &u : *list) {
            if (std::optional<AdminUserItem> item = userOf(u))
                users->append(*item);
            const bool first = early && users->size() == ui::Slices::kFirstRows;
            if (first) {
                early = false;
                _users = *users;
                _loading = false;
                m_filling = true;
                render();
                seq = _requestSeq;
            }
            // Each pause lets events run. On resume, leaving the screen or a newer load stops the
            // filling, and that load owns the flags.
            if ((first || slices.due()) && (!co_await slices.next() || !alive || !m_list->isLatestLoad(seq)))
                co_return;
        }
    }
    m_filling = false;
    const int current = pageNumber(*result, "current_page", page);
    // current falls back to the requested page and last to current. A reply for page 2 without
    // either key gives 2 and 2, so paging stops.
    const int last = pageNumber(*result, "last_page", current);
    if (page == 1)
        _users = *users;
    else
        _users += *users;
    _currentPage = current;
    _lastPage = last;
    _loading = false;
    _loadingMore = false;
    m_holdAfterFailure = false;
    render();
    // A page that leaves the view unfilled asks for the next one.
    QTimer::singleShot(0, this, [this] { _onScroll(); });
}

// A failed first page shows the error state with no rows. A failed later page keeps the rows,
// shows a toast and sets the hold that only a user scroll or a wheel turn lifts.
void AdminUsersScreen::_handleLoadFailure(int page)
{
    _loading = false;
    _loadingMore = false;
    if (page == 1) {
        _error = true;
        _users.clear();
    }
    // Only the user's next scroll asks again, not the layout settling.
    m_holdAfterFailure = page > 1;
    render();
    if (page > 1)
        ui::showToast(QStringLiteral("Weitere Nutzer konnten nicht geladen werden."));
}

// A search replaces the whole list with one reply and has no paging, because _onScroll returns
// while _isSearching holds. A reply that is not an array shows the error state.
QCoro::Task<void> AdminUsersScreen::_search(QString query)
{
    const QPointer<QObject> alive = screens::lifetimeOf(this);
    m_filling = false;
    _loading = true;
    _error = false;
    render();
    const int seq = _requestSeq;
    QPointer<Tavrel> t(::tavrel);
    std::optional<api::Json> result;
    if (t)
        result = co_await t->searchAdminUsers(query);
    if (!alive || !m_list->isLatestLoad(seq))
        co_return;
    // A missing reply or one that is not an array leaves users empty, which sets _error below.
    std::optional<QList<AdminUserItem>> users = result ? usersOf(*result) : std::nullopt;
    _users = users.value_or(QList<AdminUserItem>());
    _error = !users.has_value();
    _loading = false;
    _loadingMore = false;
    render();
}

void AdminUsersScreen::_onChanged(const QString &text)
{
    // Every edit stops the timer. Typing "an" and then "ann" within the delay runs a single
    // search, for "ann".
    _debounce->stop();
    const QString trimmed = text.trimmed();
    if (trimmed.size() >= 2) {
        m_pendingQuery = trimmed;
        _debounce->start(ui::clock::scaled(400));
        return;
    }
    // Clearing the field or leaving a single character reloads page 1 at once. Each such edit
    // starts another load, and only the latest one shows.
    _loadUsers(1);
}

void AdminUsersScreen::_onScroll()
{
    // Only an open screen whose list shows rows may load more, so neither the loading state nor
    // the failure state triggers it.
    if (!isOpen() || m_list->state() != ui::ListView::State::List)
        return;
    if (_isSearching() || _loading || _loadingMore || m_filling || _currentPage >= _lastPage)
        return;
    const QScrollBar *bar = m_list->scrollArea()->verticalScrollBar();
    // With a maximum of 1000, a value of 800 or more loads the next page. An unfilled view has a
    // maximum of 0, so its value of 0 always passes.
    if (bar->value() >= bar->maximum() - kNearEnd)
        _loadUsers(_currentPage + 1);
}

void AdminUsersScreen::openUser(const QString &id)
{
    // The list does not reload on return.
    ui::Navigator::instance().pushScreen(new AdminUserDetailScreen(id));
}
