/*
 * Adds pull-to-refresh to a scroll area and builds a list on top of it. RefreshScrollArea watches
 * left-button drags over its viewport through an application-wide event filter, and also watches
 * upward wheel turns at the top and F5 or Ctrl+R. It moves a PullIndicator with the pull, emits
 * refreshRequested, and keeps spinning until setRefreshing(false). RowsView paints a one-column
 * model through a delegate and is as tall as all its rows, so the enclosing scroll area does the
 * scrolling. Rows of differing heights start from an estimate and are measured near the view at
 * once and in timed slices later, and the scroll bar is moved so the row at the top stays put.
 * ListView stacks a loading page, a message page that can itself be pulled, and the list area, and
 * returns a load number that grows with each setLoading and showRows.
 */
#include "ui/list_view.h"

#include "theme/app_theme.h"
#include "theme/icons.h"
#include "ui/overlays.h"
#include "ui/spinner.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QStyledItemDelegate>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QShortcut>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace ui {

namespace {

// The round indicator that follows the pull and turns while refreshing.
class PullIndicator : public QWidget {
public:
    // Fixed at 40 by 40 and transparent for the mouse, so a drag that starts under the indicator
    // still reaches the rows beneath it.
    explicit PullIndicator(QWidget *parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("refreshIndicator"));
        setFixedSize(40, 40);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    // Fill of the arc, from 0 to 1. setPull sets it, and setRefreshing sets spinning.
    qreal progress = 0;
    bool spinning = false;

protected:
    // Draws the round badge. Until a refresh starts it also draws an arc from twelve o'clock,
    // clockwise because the span is negative, of up to 300 degrees and 0.4 to 1.0 opacity. For
    // example, progress 0.5 gives a 150 degree arc at opacity 0.7. Qt measures arc angles in
    // sixteenths of a degree, hence the factors of 16.
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(theme::kBorder, 1));
        p.setBrush(theme::kSurface);
        // The half-pixel inset keeps the 1 px border inside the widget instead of clipped at its
        // edges.
        p.drawEllipse(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
        if (spinning)
            return; // the spinner child draws
        // An 11 px inset leaves an 18 by 18 box for the arc, centred in the 40 px badge.
        const QRectF r = QRectF(rect()).adjusted(11, 11, -11, -11);
        p.setPen(QPen(theme::withOpacity(theme::kAccent, 0.4 + 0.6 * progress), 2.5, Qt::SolidLine, Qt::RoundCap));
        p.drawArc(r, 90 * 16, -int(300 * progress) * 16);
    }
};

} // namespace

RefreshScrollArea::RefreshScrollArea(QWidget *parent) : QScrollArea(parent)
{
    setObjectName(QStringLiteral("refreshScrollArea"));
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The indicator is a child of the scroll area, not of its viewport, so it stays in place while
    // the content scrolls.
    m_indicator = new PullIndicator(this);
    m_indicator->hide();
    m_spinner = new Spinner(22, m_indicator);
    m_spinner->setLineWidth(2.5);
    // (40 − 22) / 2 = 9 centres the 22 px spinner in the badge.
    m_spinner->move(9, 9);
    m_spinner->hide();

    // Both keys refresh through the same path as a pull, so they are ignored while refresh is
    // disabled or a refresh is already running.
    for (const QKeySequence &key : {QKeySequence(Qt::Key_F5), QKeySequence(Qt::CTRL | Qt::Key_R)}) {
        auto *shortcut = new QShortcut(key, this);
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, [this] {
            // Not for a list behind an open dialog.
            if (!isVisible() || !ui::openDialogs().isEmpty())
                return;
            triggerRefresh();
        });
    }
}

// While a refresh runs, further pulls, notches and keys emit nothing, until the receiver calls
// setRefreshing(false).
void RefreshScrollArea::triggerRefresh()
{
    if (!m_refreshEnabled || m_refreshing)
        return;
    setRefreshing(true);
    emit refreshRequested();
}

// Refreshing holds the pull at the threshold so the badge stays fully down. Ending it sets the
// pull to 0, which hides the badge.
void RefreshScrollArea::setRefreshing(bool refreshing)
{
    m_refreshing = refreshing;
    auto *indicator = static_cast<PullIndicator *>(m_indicator);
    indicator->spinning = refreshing;
    m_spinner->setVisible(refreshing);
    if (refreshing) {
        m_pull = kPullThreshold;
    } else {
        m_pull = 0;
    }
    placeIndicator();
}

// Walks from this area up through every enclosing scroll area, including itself. Each one must sit
// at its vertical minimum.
bool RefreshScrollArea::atTop() const
{
    // Inside a page that scrolls, the page's top counts too: until it is
    // reached, the wheel and a drag scroll the page rather than pull.
    for (const QWidget *w = this; w; w = w->parentWidget())
        if (const auto *area = qobject_cast<const QAbstractScrollArea *>(w))
            if (area->verticalScrollBar()->value() > area->verticalScrollBar()->minimum())
                return false;
    return true;
}

void RefreshScrollArea::setPull(int distance)
{
    // Clamped to 0 through threshold + 24, so an over-pull stretches a little past the threshold.
    // Progress stops at 1. For example, half the threshold gives progress 0.5.
    m_pull = qBound(0, distance, kPullThreshold + 24);
    static_cast<PullIndicator *>(m_indicator)->progress = qMin(1.0, m_pull / qreal(kPullThreshold));
    placeIndicator();
}

void RefreshScrollArea::placeIndicator()
{
    // Pulls of 4 px or less do not show the badge, so a slight drag does not flash it.
    const bool visible = m_refreshing || m_pull > 4;
    m_indicator->setVisible(visible);
    if (!visible)
        return;
    // The badge slides down 0 to 16 px as the pull reaches the threshold. With the 40 px height,
    // the y below works out to exactly this travel, so the top goes from 0 to 16. For example,
    // half the threshold gives y = 8.
    const int travel = m_refreshing ? 16 : qMin(m_pull, kPullThreshold) * 16 / kPullThreshold;
    m_indicator->move((width() - m_indicator->width()) / 2, -m_indicator->height() + 4 + travel + 36);
    // Raised above the viewport, which would otherwise cover it.
    m_indicator->raise();
    m_indicator->update();
}

void RefreshScrollArea::resizeEvent(QResizeEvent *event)
{
    // The badge is re-centred horizontally for the new width.
    QScrollArea::resizeEvent(event);
    placeIndicator();
}

void RefreshScrollArea::showEvent(QShowEvent *event)
{
    QScrollArea::showEvent(event);
    // The filter is installed only while the area shows, so hidden lists do not see other widgets'
    // mouse events.
    qApp->installEventFilter(this);
}

void RefreshScrollArea::hideEvent(QHideEvent *event)
{
    // A drag cut off by hiding leaves no tracking state or visible pull behind. A running refresh
    // stays as it is.
    qApp->removeEventFilter(this);
    m_tracking = m_pulling = false;
    setPull(0);
    QScrollArea::hideEvent(event);
}

// Sees every mouse event in the application and acts only on those aimed at the viewport or a
// widget inside it. A press starts tracking only when a pull could begin. A move of more than 8 px
// downward, while still at the top, turns the drag into a pull with 0.6 resistance. For example, a
// 100 px drag pulls 60 px. Moves and the release of a pull are swallowed, so the row under the
// drag does not react to them.
bool RefreshScrollArea::eventFilter(QObject *watched, QEvent *event)
{
    const auto type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove && type != QEvent::MouseButtonRelease)
        return QScrollArea::eventFilter(watched, event);
    auto *w = qobject_cast<QWidget *>(watched);
    if (!w || !(w == viewport() || viewport()->isAncestorOf(w)))
        return QScrollArea::eventFilter(watched, event);
    auto *e = static_cast<QMouseEvent *>(event);
    const QPoint global = e->globalPosition().toPoint();
    if (type == QEvent::MouseButtonPress && e->button() == Qt::LeftButton) {
        // The press position is kept even when tracking is off, so later moves measure from it.
        m_tracking = m_refreshEnabled && !m_refreshing && atTop();
        m_pulling = false;
        m_pressPos = global;
    } else if (type == QEvent::MouseMove && m_tracking && (e->buttons() & Qt::LeftButton)) {
        const int dy = global.y() - m_pressPos.y();
        // pullStarted lets a list drop the pressed look of the row under the drag.
        if (!m_pulling && dy > 8 && atTop()) {
            m_pulling = true;
            emit pullStarted();
        }
        if (m_pulling) {
            setPull(int(dy * 0.6)); // resistance
            return true;
        }
    } else if (type == QEvent::MouseButtonRelease && e->button() == Qt::LeftButton) {
        const bool pulled = m_pulling;
        // The threshold reached is judged at release time, not at the deepest point of the drag.
        const bool reached = m_pull >= kPullThreshold;
        m_tracking = m_pulling = false;
        if (pulled) {
            // triggerRefresh keeps the pull at the threshold, while a short pull snaps back to 0.
            if (reached)
                triggerRefresh();
            else
                setPull(0);
            // A pull is no tap on the row it started on.
            return true;
        }
    }
    return QScrollArea::eventFilter(watched, event);
}

// Positive angle deltas (scrolling up) at the top build up an overscroll. A pause of more than 600
// ms starts the count again. The pull grows as overscroll × threshold / 240. For example, one
// notch of 120 pulls half the threshold, and a second notch within 600 ms reaches 240 and
// refreshes. Any other wheel event clears the count and scrolls normally.
void RefreshScrollArea::wheelEvent(QWheelEvent *event)
{
    const int dy = event->angleDelta().y();
    if (dy > 0 && atTop() && m_refreshEnabled && !m_refreshing) {
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        if (now - m_lastWheel > 600)
            m_wheelOverscroll = 0;
        m_lastWheel = now;
        // One notch is 120; two notches past the top refresh.
        m_wheelOverscroll += dy;
        setPull(m_wheelOverscroll * kPullThreshold / 240);
        if (m_wheelOverscroll >= 240) {
            m_wheelOverscroll = 0;
            triggerRefresh();
        }
        event->accept();
        return;
    }
    // Scrolling away from the top drops a partial wheel pull, but not the resting position of a
    // running refresh.
    m_wheelOverscroll = 0;
    if (!m_refreshing)
        setPull(0);
    QScrollArea::wheelEvent(event);
}

// ---- RowsView ---------------------------------------------------------------

namespace {

// The accessibility interface for one row. It has no QObject of its own: it reads its texts from
// model roles and its place from the view, and its press action activates the row. The QPointer
// makes it report invalid once the view is gone. Rows past the model's end are invalid too.
class RowAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    RowAccessible(RowsView *view, int row) : m_view(view), m_row(row) {}

    bool isValid() const override { return m_view && m_view->model() && m_row < m_view->rowCount(); }
    QObject *object() const override { return nullptr; }
    QWindow *window() const override { return m_view ? m_view->window()->windowHandle() : nullptr; }
    QList<std::pair<QAccessibleInterface *, QAccessible::Relation>>
    relations(QAccessible::Relation) const override
    {
        return {};
    }
    QAccessibleInterface *focusChild() const override { return nullptr; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    // The parent is the view's own interface, which RowsViewAccessible::indexOfChild compares
    // against.
    QAccessibleInterface *parent() const override { return QAccessible::queryAccessibleInterface(m_view.data()); }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }

    QString text(QAccessible::Text t) const override
    {
        if (!isValid())
            return {};
        const QModelIndex index = m_view->model()->index(m_row, 0);
        if (t == QAccessible::Name) {
            // The name is AccessibleTextRole when the model gives one, else the display text.
            const QString own = index.data(Qt::AccessibleTextRole).toString();
            return own.isEmpty() ? index.data(Qt::DisplayRole).toString() : own;
        }
        if (t == QAccessible::Description)
            return index.data(Qt::AccessibleDescriptionRole).toString();
        return {};
    }
    void setText(QAccessible::Text, const QString &) override {}

    // Screen coordinates, as accessibility clients expect.
    QRect rect() const override
    {
        if (!isValid())
            return {};
        const QRect r = m_view->visualRect(m_view->model()->index(m_row, 0));
        return QRect(m_view->mapToGlobal(r.topLeft()), r.size());
    }
    QAccessible::Role role() const override { return QAccessible::ListItem; }
    QAccessible::State state() const override
    {
        QAccessible::State st;
        if (!isValid()) {
            st.invalid = true;
            return st;
        }
        st.focusable = true;
        st.invisible = !m_view->isVisible();
        // A row is focused only while the view has the keyboard focus and the row is its current
        // row.
        st.focused = m_view->hasFocus() && m_view->currentIndex().row() == m_row;
        const QRect r = m_view->visualRect(m_view->model()->index(m_row, 0));
        // Rows scrolled out of the visible region are reported offscreen but still exist as
        // children.
        st.offscreen = !m_view->visibleRegion().intersects(r);
        return st;
    }

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        // Only the action interface is offered, so clients can press a row and do nothing else
        // with it.
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface *>(this) : nullptr;
    }
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString &name) override
    {
        if (name == pressAction() && isValid())
            m_view->activate(m_view->model()->index(m_row, 0));
    }
    QStringList keyBindingsForAction(const QString &) const override { return {}; }

    int row() const { return m_row; }

private:
    QPointer<RowsView> m_view;
    int m_row;
};

// Presents the view as a list whose children are its model rows. The children come from the view's
// per-row cache, so one row keeps one interface until the cache is dropped.
class RowsViewAccessible : public QAccessibleWidget {
public:
    explicit RowsViewAccessible(QWidget *widget) : QAccessibleWidget(widget, QAccessible::List) {}

    RowsView *view() const { return static_cast<RowsView *>(widget()); }
    int childCount() const override { return view()->rowCount(); }
    QAccessibleInterface *child(int index) const override { return view()->accessibleRow(index); }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        const auto *row = dynamic_cast<const RowAccessible *>(child);
        // Only rows whose parent interface is this object count, so a row of another view is not
        // mistaken for one of this view's rows.
        return row && row->parent() == this ? row->row() : -1;
    }
    QAccessibleInterface *childAt(int x, int y) const override
    {
        // Accessibility passes screen coordinates, which are mapped into the view before the hit
        // test.
        const QModelIndex index = view()->indexAt(view()->mapFromGlobal(QPoint(x, y)));
        return index.isValid() ? child(index.row()) : nullptr;
    }
    QAccessibleInterface *focusChild() const override
    {
        const QModelIndex current = view()->currentIndex();
        return view()->hasFocus() && current.isValid() ? child(current.row()) : nullptr;
    }
};

// Answers only for RowsView widgets. Returning null leaves every other class to the remaining
// factories.
QAccessibleInterface *rowsViewAccessible(const QString &className, QObject *object)
{
    if (className == QLatin1String(RowsView::staticMetaObject.className()) && object && object->isWidgetType())
        return new RowsViewAccessible(static_cast<QWidget *>(object));
    return nullptr;
}

} // namespace

RowsView::RowsView(QWidget *parent) : QWidget(parent), m_fallbackDelegate(new QStyledItemDelegate(this))
{
    // The static initialiser installs the factory once per process, however many views are built.
    static const bool accessible = [] {
        QAccessible::installFactory(rowsViewAccessible);
        return true;
    }();
    Q_UNUSED(accessible);
    setObjectName(QStringLiteral("rowsView"));
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // The fallback delegate serves whenever no delegate is set or the set one has been destroyed.
    connect(m_fallbackDelegate, &QAbstractItemDelegate::sizeHintChanged, this, &RowsView::relayout);
    // A zero-interval single-shot timer runs measureSlice once pending events are handled. Each
    // slice restarts it until every row is measured.
    m_measureTimer = new QTimer(this);
    m_measureTimer->setSingleShot(true);
    m_measureTimer->setInterval(0);
    connect(m_measureTimer, &QTimer::timeout, this, &RowsView::measureSlice);
}

RowsView::~RowsView()
{
    // The delegates may be children, deleted after this destructor: their
    // signals must not reach a view that is half gone.
    for (const QMetaObject::Connection &c : std::as_const(m_modelConnections))
        disconnect(c);
    if (m_delegate)
        disconnect(m_delegate, nullptr, this, nullptr);
    disconnect(m_fallbackDelegate, nullptr, this, nullptr);
    dropAccessibleRows();
}

// Replacing the model clears the current, hover and pressed rows and rebuilds everything.
// Insertions and removals are handled row by row. Moves, layout changes, resets and the model's
// destruction rebuild everything through rowsChanged.
void RowsView::setModel(QAbstractItemModel *model)
{
    if (m_model == model)
        return;
    for (const QMetaObject::Connection &c : std::as_const(m_modelConnections))
        disconnect(c);
    m_modelConnections.clear();
    m_model = model;
    m_current = m_hover = m_pressed = QPersistentModelIndex();
    m_keptRow = -1;
    if (model) {
        auto changed = [this] { rowsChanged(); };
        m_modelConnections
            << connect(model, &QAbstractItemModel::rowsInserted, this,
                       [this](const QModelIndex &, int first, int last) { rowsInserted(first, last); })
            << connect(model, &QAbstractItemModel::rowsRemoved, this,
                       [this](const QModelIndex &, int first, int last) { rowsRemoved(first, last); })
            << connect(model, &QAbstractItemModel::rowsMoved, this, changed)
            << connect(model, &QAbstractItemModel::layoutChanged, this, changed)
            << connect(model, &QAbstractItemModel::modelReset, this, changed)
            << connect(model, &QObject::destroyed, this, changed)
            // Keep the focus on the list: the row that takes the current
            // row's place becomes current.
            << connect(model, &QAbstractItemModel::rowsAboutToBeRemoved, this,
                       [this](const QModelIndex &, int first, int last) {
                           // For example, with row 5 current and rows 3 to 7 removed, row 3 is
                           // remembered. After the removal the row now at 3 becomes current,
                           // limited to the last row.
                           if (m_current.isValid() && m_current.row() >= first && m_current.row() <= last)
                               m_keptRow = first;
                       })
            << connect(model, &QAbstractItemModel::modelAboutToBeReset, this,
                       [this] { m_keptRow = m_current.isValid() ? m_current.row() : -1; })
            << connect(model, &QAbstractItemModel::dataChanged, this,
                       [this](const QModelIndex &topLeft, const QModelIndex &bottomRight) {
                           // With differing heights, changed rows may have changed size, so they
                           // are measured again. With uniform heights only their band is
                           // repainted, from the first row's top to the last row's bottom.
                           const int first = topLeft.row();
                           const int last = bottomRight.row();
                           if (!m_uniform) {
                               forgetHeights(first, last);
                               return;
                           }
                           // Rows beyond the laid-out count have no place yet, and the next
                           // relayout paints them.
                           if (first < 0 || last < first || last >= laidOutRows())
                               return;
                           update(QRect(0, rowTop(first), width(), rowTop(last) + rowHeight(last) - rowTop(first)));
                       });
    }
    rowsChanged();
}

// Signals from the old delegate are cut first, so its later size changes do not relayout this
// view. A destroyed delegate triggers a relayout with the fallback.
void RowsView::setDelegate(QAbstractItemDelegate *delegate)
{
    if (m_delegate)
        disconnect(m_delegate, nullptr, this, nullptr);
    m_delegate = delegate;
    if (delegate) {
        connect(delegate, &QAbstractItemDelegate::sizeHintChanged, this, &RowsView::relayout);
        connect(delegate, &QObject::destroyed, this, &RowsView::relayout);
    }
    relayout();
}

QAbstractItemDelegate *RowsView::delegate() const
{
    // m_delegate goes null once its delegate is destroyed, so the fallback takes over without a
    // call from outside.
    return m_delegate ? m_delegate.data() : m_fallbackDelegate;
}

void RowsView::setUniformRowHeights(bool uniform)
{
    m_uniform = uniform;
    relayout();
}

void RowsView::setSpacing(int spacing)
{
    // Negative spacing counts as 0.
    m_spacing = qMax(0, spacing);
    relayout();
}

int RowsView::rowCount() const
{
    // With no model there are no rows, which every geometry function relies on.
    return m_model ? m_model->rowCount() : 0;
}

// Runs after any change that may renumber rows. It restores the kept current row, then discards
// cached row interfaces, whose row numbers may now name other rows, and lays out again.
void RowsView::rowsChanged()
{
    const int n = rowCount();
    if (m_keptRow >= 0 && !m_current.isValid() && n > 0)
        m_current = m_model->index(qMin(m_keptRow, n - 1), 0);
    m_keptRow = -1;
    dropAccessibleRows();
    relayout();
}

// initFrom copies the widget's own state, and the focus and hover flags it brings are cleared so
// that only the row's own state sets them. Sunken shows only while the pressed row is still under
// the pointer. The focus frame shows only on the current row, while the view has focus that came
// by keyboard.
QStyleOptionViewItem RowsView::optionFor(const QModelIndex &index) const
{
    QStyleOptionViewItem option;
    option.initFrom(this);
    option.state &= ~(QStyle::State_HasFocus | QStyle::State_MouseOver);
    option.widget = this;
    option.font = font();
    option.index = index;
    // An invalid index gets a full-width, zero-height rect, so a delegate asked about it sees the
    // available width.
    option.rect = index.isValid() ? visualRect(index) : QRect(0, 0, width(), 0);
    option.viewItemPosition = QStyleOptionViewItem::OnlyOne;
    if (!index.isValid())
        return option;
    if (index == m_hover)
        option.state |= QStyle::State_MouseOver;
    if (index == m_pressed && m_pressed == m_hover)
        option.state |= QStyle::State_Sunken;
    if (index == m_current && hasFocus() && m_keyboardFocus)
        option.state |= QStyle::State_HasFocus;
    return option;
}

namespace {
// One slice of measuring rows of differing heights: well within a frame.
constexpr qint64 kMeasureSliceNs = 4'000'000;
} // namespace

// Rebuilds all geometry. For differing heights, the top row in view and its y are read from the
// old layout before the lists are cleared. Then rows from that row down through two pages, and one
// page above it, are measured. Their mean height is the estimate for the others. For example, 10
// measured rows totalling 600 px give an estimate of 60. Afterwards the scroll bar moves by
// however far the anchor row's top shifted, and slicing measures the rest.
void RowsView::relayout()
{
    const int n = rowCount();
    // The row at the top of the view stays where it shows.
    const int anchor = m_uniform ? -1 : anchorRow();
    const int anchorTop = anchor >= 0 ? rowTop(anchor) : 0;
    m_tops.clear();
    m_heights.clear();
    m_measured.clear();
    m_unmeasured = 0;
    m_measureFrom = 0;
    m_topsStale = false;
    m_rowHeight = 0;
    if (n > 0) {
        if (m_uniform) {
            const QModelIndex first = m_model->index(0, 0);
            // With uniform heights, the first row's size hint sets the height of every row, at
            // least 1 px.
            m_rowHeight = qMax(1, delegate()->sizeHint(optionFor(first), first).height());
        } else {
            m_heights = QList<int>(n, 0);
            m_measured = QList<bool>(n, false);
            m_unmeasured = n;
            // What shows (from the kept row on, a page beyond and one
            // before it) is measured now, the rest in slices.
            const int from = anchor >= 0 && anchor < n ? anchor : 0;
            const int page = viewportHeight();
            int sum = 0, count = 0;
            for (int row = from, y = 0; row < n && y < 2 * page; ++row, ++count) {
                measureRow(row);
                y += m_heights.at(row) + m_spacing;
                sum += m_heights.at(row);
            }
            for (int row = from - 1, y = 0; row >= 0 && y < page; --row, ++count) {
                measureRow(row);
                y += m_heights.at(row) + m_spacing;
                sum += m_heights.at(row);
            }
            m_estimate = count > 0 ? qMax(1, sum / count) : 1;
            for (int row = 0; row < n; ++row)
                if (!m_measured.at(row))
                    m_heights[row] = m_estimate;
            rebuildTops();
        }
    }
    // From here geometry answers for n rows, until the next rebuild or incremental change.
    m_laidOut = n;
    m_width = width();
    updateGeometry();
    update();
    if (!m_uniform) {
        // An anchor beyond the new row count is dropped.
        keepAnchor(anchor >= 0 && anchor < n ? anchor : -1, anchorTop);
        if (m_unmeasured > 0)
            m_measureTimer->start();
    }
}

// One page is the scroll area's viewport height, or without one the window's height, and at least
// 1.
int RowsView::viewportHeight() const
{
    if (QScrollArea *area = scrollArea())
        return qMax(1, area->viewport()->height());
    return qMax(1, window() ? window()->height() : height());
}

// Measures one row once. The option is built for an invalid index, because optionFor on a valid
// index calls visualRect, which would measure this same unmeasured row again. It returns true only
// when the height differs from the stored estimate, and it then marks the tops stale instead of
// rebuilding them for every row.
bool RowsView::measureRow(int row) const
{
    if (m_measured.at(row))
        return false;
    const QModelIndex index = m_model->index(row, 0);
    QStyleOptionViewItem option = optionFor(QModelIndex());
    option.index = index;
    const int h = qMax(1, delegate()->sizeHint(option, index).height());
    m_measured[row] = true;
    --m_unmeasured;
    if (h == m_heights.at(row))
        return false;
    m_heights[row] = h;
    m_topsStale = true;
    return true;
}

// The tops are running sums of height plus spacing, with one extra entry for the end. For example,
// heights 50 and 70 with spacing 10 give tops 0, 60 and 140.
void RowsView::rebuildTops() const
{
    const int n = int(m_heights.size());
    m_tops.resize(n + 1);
    int y = 0;
    for (int row = 0; row < n; ++row) {
        m_tops[row] = y;
        y += m_heights.at(row) + m_spacing;
    }
    m_tops[n] = y;
    m_topsStale = false;
}

// Passes the new content height to the layout and repaints. It is const so the measuring paths,
// which are const, can call it.
void RowsView::heightsChanged() const
{
    auto *self = const_cast<RowsView *>(this);
    self->updateGeometry();
    self->update();
}

// The anchor is the row at the top edge of the visible part of this widget, or −1 when the view is
// hidden, empty or scrolled out.
int RowsView::anchorRow() const
{
    if (laidOutRows() == 0 || !isVisible())
        return -1;
    const QRect shown = visibleRegion().boundingRect();
    return shown.isEmpty() ? -1 : rowAtOrBelow(shown.top());
}

// If rows above the anchor grew or shrank, the scroll bar owes the difference. For example, an
// anchor whose top moved from 1200 to 1260 scrolls down 60 px. Shifts add up in m_shift until
// applied.
void RowsView::keepAnchor(int row, int oldTop)
{
    if (row < 0 || row >= laidOutRows())
        return;
    const int moved = rowTop(row) - oldTop;
    if (moved == 0)
        return;
    m_shift += moved;
    applyShift();
}

// A scroll area without this view inside it, or a zero shift, clears the debt.
void RowsView::applyShift()
{
    QScrollArea *area = scrollArea();
    if (!area || m_shift == 0) {
        m_shift = 0;
        return;
    }
    // Before the scroll area has taken the new height the range may be
    // short: the rest follows when it changes.
    QScrollBar *bar = area->verticalScrollBar();
    const int target = bar->value() + m_shift;
    // A negative shift is applied at once, clamped to the range. A positive one waits until the
    // maximum can take it, and rangeChanged in watchScrollArea applies it then.
    if (target <= bar->maximum() || m_shift < 0) {
        m_shift = 0;
        bar->setValue(qBound(bar->minimum(), target, bar->maximum()));
    }
}

// Measures only the rows now visible. rowTop rebuilds stale tops inside the loop, so after one row
// changes size the loop still stops at the real bottom of the view.
void RowsView::measureInView()
{
    if (m_uniform || m_unmeasured == 0 || laidOutRows() == 0 || !isVisible())
        return;
    const QRect shown = visibleRegion().boundingRect();
    if (shown.isEmpty())
        return;
    bool changed = false;
    const int n = laidOutRows();
    for (int row = rowAtOrBelow(shown.top()); row < n && rowTop(row) <= shown.bottom(); ++row)
        changed = measureRow(row) || changed;
    if (changed)
        heightsChanged();
}

// One timed slice. It keeps the anchor, measures the visible rows first, then measures forward
// from m_measureFrom, skipping rows already measured, for about 4 ms. The check follows each
// measurement, so each slice measures at least one row. Reaching the end settles the remaining
// count at 0, and otherwise the timer runs another slice.
void RowsView::measureSlice()
{
    if (m_uniform || m_unmeasured <= 0 || !m_model)
        return;
    QElapsedTimer clock;
    clock.start();
    const int anchor = anchorRow();
    const int anchorTop = anchor >= 0 ? rowTop(anchor) : 0;
    measureInView();
    const int n = laidOutRows();
    bool changed = false;
    while (m_unmeasured > 0) {
        while (m_measureFrom < n && m_measured.at(m_measureFrom))
            ++m_measureFrom;
        if (m_measureFrom >= n) {
            m_unmeasured = 0;
            break;
        }
        changed = measureRow(m_measureFrom) || changed;
        if (clock.nsecsElapsed() >= kMeasureSliceNs)
            break;
    }
    if (changed)
        heightsChanged();
    keepAnchor(anchor, anchorTop);
    if (m_unmeasured > 0)
        m_measureTimer->start();
}

void RowsView::rowsInserted(int first, int last)
{
    // Anything that does not fit the current lists, including uniform heights, gets a full rebuild
    // instead.
    if (m_uniform || m_heights.size() != m_laidOut || first < 0 || first > m_heights.size() || last < first) {
        rowsChanged();
        return;
    }
    // Rows above the view keep their place in the list: what they push
    // down moves, as rows put in front always did.
    const int count = last - first + 1;
    // New rows start at the estimate and unmeasured, and the rows after them keep their measured
    // heights.
    m_heights.insert(first, count, qMax(1, m_estimate));
    m_measured.insert(first, count, false);
    m_unmeasured += count;
    placeRowsFrom(first);
    m_measureTimer->start();
}

// Rows from first on have moved: their places follow, the view's rows are
// measured, the rest later.
void RowsView::placeRowsFrom(int first)
{
    // The scan start moves back so slicing reaches the new or shifted rows. The laid-out count is
    // set to the list size, which matches the model again.
    m_measureFrom = qMin(m_measureFrom, first);
    m_laidOut = int(m_heights.size());
    rebuildTops();
    // Rows from first on are renumbered, so the cached row interfaces are discarded.
    dropAccessibleRows();
    measureInView();
    heightsChanged();
}

// Mirrors the kept-row restoration of rowsChanged, because removals handled here do not pass
// through it. The rows being removed that were still unmeasured are taken off the count before
// their entries go. For example, removing rows 2 to 4 with one of them unmeasured lowers the count
// by 1.
void RowsView::rowsRemoved(int first, int last)
{
    if (m_uniform || m_heights.size() != m_laidOut || first < 0 || last >= m_heights.size() || last < first) {
        rowsChanged();
        return;
    }
    const int n = rowCount();
    if (m_keptRow >= 0 && !m_current.isValid() && n > 0)
        m_current = m_model->index(qMin(m_keptRow, n - 1), 0);
    m_keptRow = -1;
    for (int row = first; row <= last; ++row)
        if (!m_measured.at(row))
            --m_unmeasured;
    m_heights.remove(first, last - first + 1);
    m_measured.remove(first, last - first + 1);
    placeRowsFrom(first);
}

// Marks the changed rows unmeasured. Their old heights remain as the estimate, so a re-measurement
// of the same height changes nothing. Visible rows are measured at once and the anchor keeps its
// place. A range that does not fit the lists rebuilds everything.
void RowsView::forgetHeights(int first, int last)
{
    if (first < 0 || last < first || last >= m_measured.size() || m_measured.size() != m_laidOut) {
        relayout();
        return;
    }
    // Changed rows are measured again, those in view at once.
    const int anchor = anchorRow();
    const int anchorTop = anchor >= 0 ? rowTop(anchor) : 0;
    for (int row = first; row <= last; ++row) {
        if (m_measured.at(row)) {
            m_measured[row] = false;
            ++m_unmeasured;
        }
    }
    m_measureFrom = qMin(m_measureFrom, first);
    measureInView();
    heightsChanged();
    keepAnchor(anchor, anchorTop);
    m_measureTimer->start();
}

// Also while the model has fewer rows than were laid out, this stays within both, so rowTop and
// rowHeight are not asked about missing rows.
int RowsView::laidOutRows() const
{
    // Geometry answers only for rows that were laid out, also while the
    // model has changed and the view has not heard of it yet.
    return qMin(m_laidOut, rowCount());
}

int RowsView::rowTop(int row) const
{
    // For example, with height 60 and spacing 10, row 3 starts at 210.
    if (m_uniform)
        return row * (m_rowHeight + m_spacing);
    if (m_topsStale)
        rebuildTops();
    return m_tops.at(row);
}

int RowsView::rowHeight(int row) const
{
    return m_uniform ? m_rowHeight : m_heights.at(row);
}

int RowsView::contentHeight() const
{
    const int n = laidOutRows();
    // The content ends at the last row's bottom, without the spacing after it.
    return n > 0 ? rowTop(n - 1) + rowHeight(n - 1) : 0;
}

// Returns the last row whose top is at or above y, so a y inside the gap after a row returns that
// row. For example, with tops 0, 60 and 140 and a first row of height 50, y = 55 gives row 0 and y
// = 60 gives row 1. y ≤ 0 gives row 0, and y past the end gives the last row.
int RowsView::rowAtOrBelow(int y) const
{
    const int n = laidOutRows();
    if (n <= 0 || y <= 0)
        return 0;
    int row;
    if (m_uniform) {
        row = y / qMax(1, m_rowHeight + m_spacing);
    } else {
            if (m_topsStale)
            rebuildTops();
        // upper_bound finds the first top greater than y, and the row before it is the answer.
        const auto it = std::upper_bound(m_tops.cbegin(), m_tops.cend(), y);
        row = int(it - m_tops.cbegin()) - 1;
    }
    return qBound(0, row, n - 1);
}

// Since rowAtOrBelow picks the row above a gap, the range check here turns spacing gaps and the
// area past the last row into an invalid index.
QModelIndex RowsView::indexAt(const QPoint &pos) const
{
    if (!m_model || laidOutRows() == 0 || pos.x() < 0 || pos.x() >= width() || pos.y() < 0)
        return {};
    const int row = rowAtOrBelow(pos.y());
    if (pos.y() < rowTop(row) || pos.y() >= rowTop(row) + rowHeight(row))
        return {};
    return m_model->index(row, 0);
}

// Geometry asked about an unmeasured row measures it first and keeps the anchor in place. Indexes
// of another model, and rows not laid out, get an empty rect, which callers such as updateRow and
// scrollTo treat as nothing to do.
QRect RowsView::visualRect(const QModelIndex &index) const
{
    if (!index.isValid() || index.model() != m_model || index.row() >= laidOutRows())
        return {};
    // A row whose place is asked is measured first.
    if (!m_uniform && !m_measured.at(index.row())) {
        auto *self = const_cast<RowsView *>(this);
        const int anchor = anchorRow();
        const int anchorTop = anchor >= 0 ? rowTop(anchor) : 0;
        if (measureRow(index.row()))
            heightsChanged();
        self->keepAnchor(anchor, anchorTop);
    }
    return QRect(0, rowTop(index.row()), width(), rowHeight(index.row()));
}

// A candidate row is listed only if its measured rect still meets the visible area, because
// measuring it through visualRect may have changed its size.
QModelIndexList RowsView::indexesInView() const
{
    QModelIndexList out;
    const int n = laidOutRows();
    if (n == 0 || !isVisible())
        return out;
    const QRect shown = visibleRegion().boundingRect();
    if (shown.isEmpty())
        return out;
    for (int row = rowAtOrBelow(shown.top()); row < n && rowTop(row) <= shown.bottom(); ++row) {
        const QModelIndex index = m_model->index(row, 0);
        if (visualRect(index).intersects(shown))
            out << index;
    }
    return out;
}

// Indexes of another model clear the current row. While the view has focus, accessibility clients
// are told which child row is now focused.
void RowsView::setCurrentIndex(const QModelIndex &index)
{
    if (index == m_current)
        return;
    const QModelIndex old = m_current;
    m_current = index.isValid() && index.model() == m_model ? QPersistentModelIndex(index) : QPersistentModelIndex();
    updateRow(old);
    updateRow(m_current);
    if (m_current.isValid() && hasFocus() && QAccessible::isActive()) {
        QAccessibleEvent event(this, QAccessible::Focus);
        event.setChild(m_current.row());
        QAccessible::updateAccessibility(&event);
    }
}

// The nearest enclosing scroll area whose content widget is this view or holds it.
QScrollArea *RowsView::scrollArea() const
{
    for (QWidget *w = parentWidget(); w; w = w->parentWidget()) {
        auto *area = qobject_cast<QScrollArea *>(w);
        if (area && area->widget() && (area->widget() == this || area->widget()->isAncestorOf(this)))
            return area;
    }
    return nullptr;
}

// The first and last rows scroll fully to the ends, so the margins and a header come into view
// with them. Other rows are centred within a vertical margin of half their height plus the
// spacing, so the whole row and its gaps show when the viewport allows. Every enclosing page that
// scrolls is then asked to bring the same row into view.
void RowsView::scrollTo(const QModelIndex &index)
{
    QScrollArea *area = scrollArea();
    const QRect r = visualRect(index);
    if (!area || r.isEmpty())
        return;
    // The first and the last row bring what is above and below them along
    // (margins, a header).
    QScrollBar *bar = area->verticalScrollBar();
    if (index.row() == 0) {
        bar->setValue(bar->minimum());
    } else if (index.row() == laidOutRows() - 1) {
        bar->setValue(bar->maximum());
    } else {
        const QPoint centre = mapTo(area->widget(), r.center());
        area->ensureVisible(centre.x(), centre.y(), 0, r.height() / 2 + m_spacing);
    }
    // Shown whole inside a page that scrolls: the page brings the row in.
    for (QWidget *w = area->parentWidget(); w; w = w->parentWidget()) {
        auto *outer = qobject_cast<QScrollArea *>(w);
        if (!outer || !outer->widget() || !outer->widget()->isAncestorOf(this))
            continue;
        const QPoint centre = mapTo(outer->widget(), r.center());
        outer->ensureVisible(centre.x(), centre.y(), 0, r.height() / 2 + m_spacing);
    }
}

// Indexes of another model, or invalid ones, are not reported.
void RowsView::activate(const QModelIndex &index)
{
    if (!index.isValid() || index.model() != m_model)
        return;
    // The receiver may delete this view; nothing follows the signal.
    emit activated(QModelIndex(index));
}

void RowsView::showKeyboardFocus()
{
    m_keyboardFocus = true;
    updateRow(m_current);
}

// Invalid or unplaced indexes give an empty rect and repaint nothing.
void RowsView::updateRow(const QModelIndex &index)
{
    const QRect r = visualRect(index);
    if (!r.isEmpty())
        update(r);
}

// Both the old and the new hover rows repaint. The pointing hand shows only over a row, not over
// gaps.
void RowsView::setHover(const QModelIndex &index)
{
    if (index == m_hover)
        return;
    const QModelIndex old = m_hover;
    m_hover = index;
    updateRow(old);
    updateRow(index);
    if (index.isValid())
        setCursor(Qt::PointingHandCursor);
    else
        unsetCursor();
}

// Also connected to pullStarted, so a drag that becomes a pull does not leave the row looking
// pressed or activate it on release.
void RowsView::cancelPress()
{
    const QModelIndex old = m_pressed;
    m_pressed = QPersistentModelIndex();
    updateRow(old);
}

// Unregisters and deletes each cached row interface. Cached ids refer to row numbers, which change
// on insertions, removals and resets.
void RowsView::dropAccessibleRows() const
{
    for (const quintptr id : std::as_const(m_accessibleRows))
        QAccessible::deleteAccessibleInterface(QAccessible::Id(id));
    m_accessibleRows.clear();
}

// Interfaces are cached by row number and registered with QAccessible, which hands back the same
// one by id until dropAccessibleRows removes them.
QAccessibleInterface *RowsView::accessibleRow(int row) const
{
    if (row < 0 || row >= rowCount())
        return nullptr;
    const auto it = m_accessibleRows.constFind(row);
    if (it != m_accessibleRows.cend())
        return QAccessible::accessibleInterface(QAccessible::Id(*it));
    auto *iface = new RowAccessible(const_cast<RowsView *>(this), row);
    m_accessibleRows.insert(row, QAccessible::registerAccessibleInterface(iface));
    return iface;
}

// The height is the whole content, so with the fixed vertical size policy the layout makes the
// view as tall as its rows, and the scroll area scrolls it.
QSize RowsView::sizeHint() const
{
    return {200, contentHeight()};
}

QSize RowsView::minimumSizeHint() const
{
    return {0, contentHeight()};
}

bool RowsView::event(QEvent *event)
{
    // A new parent or a first show may put the view into another scroll area.
    if (event->type() == QEvent::ParentChange || event->type() == QEvent::Show)
        watchScrollArea();
    return QWidget::event(event);
}

// Rewires to the current scroll area. Its pull cancels a row press, and once its range has grown
// enough for the owed positive shift, that shift is applied.
void RowsView::watchScrollArea()
{
    QScrollArea *area = scrollArea();
    if (area == m_watchedArea)
        return;
    if (m_watchedArea) {
        disconnect(m_watchedArea, nullptr, this, nullptr);
        disconnect(m_watchedArea->verticalScrollBar(), nullptr, this, nullptr);
    }
    m_watchedArea = area;
    if (auto *refresh = qobject_cast<RefreshScrollArea *>(area))
        connect(refresh, &RefreshScrollArea::pullStarted, this, &RowsView::cancelPress);
    if (area)
        connect(area->verticalScrollBar(), &QScrollBar::rangeChanged, this, [this] {
            if (m_shift == 0)
                return;
            // The height is taken now: what is owed, as far as it goes.
            QScrollBar *bar = m_watchedArea ? m_watchedArea->verticalScrollBar() : nullptr;
            if (bar && bar->value() + m_shift <= bar->maximum())
                applyShift();
        });
}

// Measures the visible rows first, so they paint at their real heights. Only rows that meet the
// exposed rect are painted, and save/restore keeps one delegate's painter changes from reaching
// the next row.
void RowsView::paintEvent(QPaintEvent *event)
{
    const int n = laidOutRows();
    if (n == 0)
        return;
    measureInView();
    QPainter painter(this);
    QAbstractItemDelegate *d = delegate();
    const QRect clip = event->rect();
    for (int row = rowAtOrBelow(clip.top()); row < n && rowTop(row) <= clip.bottom(); ++row) {
        const QModelIndex index = m_model->index(row, 0);
        const QStyleOptionViewItem option = optionFor(index);
        if (!option.rect.intersects(clip))
            continue;
        painter.save();
        d->paint(&painter, option, index);
        painter.restore();
    }
}

// A click hides the keyboard focus frame and makes the clicked row current. A press in a gap
// records an invalid pressed index, so its release activates nothing.
void RowsView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    m_keyboardFocus = false;
    const QModelIndex index = indexAt(event->position().toPoint());
    setHover(index);
    m_pressed = index;
    if (index.isValid())
        setCurrentIndex(index);
    updateRow(index);
    event->accept();
}

void RowsView::mouseMoveEvent(QMouseEvent *event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    // The sunken look depends on the pointer being over the pressed row, so that row repaints
    // whenever the pointer enters or leaves it.
    if (index != m_hover && m_pressed.isValid())
        updateRow(m_pressed);
    setHover(index);
    QWidget::mouseMoveEvent(event);
}

void RowsView::mouseReleaseEvent(QMouseEvent *event)
{
    // A release without a matching left-button press goes to QWidget.
    if (event->button() != Qt::LeftButton || !m_pressed.isValid()) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    event->accept();
    const QModelIndex pressed = m_pressed;
    // The press is cleared before activation, because the receiver of activated may delete this
    // view.
    cancelPress();
    if (indexAt(event->position().toPoint()) == pressed)
        activate(pressed);
}

void RowsView::leaveEvent(QEvent *event)
{
    cancelPress();
    setHover(QModelIndex());
    QWidget::leaveEvent(event);
}

// Keys with modifiers other than Shift or keypad go to QWidget. Return, Enter and Space activate
// the current row, once per press. With no current row, each movement key except Home and End
// starts at the first row in view. Page keys move at least one row. For example, with rows of 60
// plus 10 spacing, a 700 px page and row 20 current (top 1400), PageDown goes to row 29 (y 2040)
// and PageUp to row 10 (y 760).
void RowsView::keyPressEvent(QKeyEvent *event)
{
    const int n = laidOutRows();
    const int key = event->key();
    if (n == 0 || (event->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier))) {
        QWidget::keyPressEvent(event);
        return;
    }
    if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) {
        event->accept();
        if (!event->isAutoRepeat() && m_current.isValid())
            activate(m_current);
        return;
    }
    const int row = m_current.isValid() ? m_current.row() : -1;
    const QModelIndexList inView = indexesInView();
    const int start = inView.isEmpty() ? 0 : inView.first().row();
    QScrollArea *area = scrollArea();
    const int page = qMax(1, area ? area->viewport()->height() : height());
    int target;
    switch (key) {
    case Qt::Key_Up: target = row < 0 ? start : row - 1; break;
    case Qt::Key_Down: target = row < 0 ? start : row + 1; break;
    case Qt::Key_Home: target = 0; break;
    case Qt::Key_End: target = n - 1; break;
    case Qt::Key_PageUp:
        target = row < 0 ? start : qMin(row - 1, rowAtOrBelow(rowTop(row) - page + rowHeight(row)));
        break;
    case Qt::Key_PageDown:
        target = row < 0 ? start : qMax(row + 1, rowAtOrBelow(rowTop(row) + page - rowHeight(row)));
        break;
    default:
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
    m_keyboardFocus = true;
    // Targets are clamped to the rows, so Up on row 0 and Down on the last row stay where they
    // are.
    setCurrentIndex(m_model->index(qBound(0, target, n - 1), 0));
    updateRow(m_current);
    scrollTo(m_current);
}

// Picks the row that receives focus without scrolling: the current row if it shows whole, else the
// whole row nearest to it. If no row shows whole, the current row is used when it is in view,
// otherwise the first visible row. If nothing shows, the current row, or else the first row.
QModelIndex RowsView::rowToFocus() const
{
    const QModelIndexList inView = indexesInView();
    if (inView.isEmpty())
        return m_current.isValid() ? QModelIndex(m_current) : (rowCount() > 0 ? m_model->index(0, 0) : QModelIndex());
    const QRect shown = visibleRegion().boundingRect();
    QModelIndexList whole;
    for (const QModelIndex &index : inView)
        if (shown.contains(visualRect(index)))
            whole << index;
    // Taller than the view: the current row or the first one in it.
    if (whole.isEmpty())
        return inView.contains(m_current) ? QModelIndex(m_current) : inView.first();
    if (whole.contains(m_current))
        return m_current;
    // The whole row nearest to where the current one is.
    return m_current.isValid() && m_current.row() > whole.last().row() ? whole.last() : whole.first();
}

QVariant RowsView::inputMethodQuery(Qt::InputMethodQuery query) const
{
    // A scroll area brings this rectangle into view when the focus comes
    // with Tab (and, wrongly, when Tab leaves): the focused row, not the
    // middle of the whole list; after the focus has left, what shows now.
    if (query == Qt::ImCursorRectangle) {
        // While focused, the current row's rect.
        if (hasFocus() && m_current.isValid())
            return visualRect(m_current);
        const QRect shown = visibleRegion().boundingRect();
        if (!shown.isEmpty())
            return shown;
        if (m_current.isValid())
            return visualRect(m_current);
    }
    return QWidget::inputMethodQuery(query);
}

void RowsView::focusInEvent(QFocusEvent *event)
{
    // The focus frame shows only for Tab and Backtab. Clicks and other reasons keep it hidden.
    m_keyboardFocus = event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason;
    // The row that takes the focus is one the user sees whole; nothing scrolls.
    const QModelIndex focus = rowToFocus();
    if (focus != m_current) {
        const QModelIndex old = m_current;
        m_current = focus;
        updateRow(old);
    }
    updateRow(m_current);
    // Accessibility clients hear which row holds the focus.
    if (m_current.isValid() && QAccessible::isActive()) {
        QAccessibleEvent focus(this, QAccessible::Focus);
        focus.setChild(m_current.row());
        QAccessible::updateAccessibility(&focus);
    }
    QWidget::focusInEvent(event);
}

void RowsView::focusOutEvent(QFocusEvent *event)
{
    // Repaints the current row so its focus frame goes away.
    updateRow(m_current);
    QWidget::focusOutEvent(event);
}

void RowsView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Rows of differing heights may wrap differently at a new width, so they are measured again.
    // Uniform rows keep their height.
    if (width() != m_width && !m_uniform)
        relayout();
    m_width = width();
}

// Inside a scroll area, scrolling moves this widget within the viewport, so a move is how a scroll
// reaches the view.
void RowsView::moveEvent(QMoveEvent *event)
{
    QWidget::moveEvent(event);
    // Scrolled to rows not yet measured: they are, before they paint.
    measureInView();
    // Scrolled under a resting pointer: the hover follows the content.
    if (underMouse())
        setHover(indexAt(mapFromGlobal(QCursor::pos())));
}

void RowsView::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // Fonts and styles change row sizes, so every row is laid out again.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        relayout();
}

// ---- ListView ---------------------------------------------------------------

ListView::ListView(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("listView"));
    // Three pages: loading, the message (inside its own pullable area) and the list area.
    m_pages = new QStackedLayout(this);
    m_pages->setContentsMargins(0, 0, 0, 0);

    m_loadingPage = new QWidget;
    m_loadingPage->setObjectName(QStringLiteral("listLoading"));
    auto *lp = new QVBoxLayout(m_loadingPage);
    lp->addStretch();
    lp->addWidget(new Spinner(36), 0, Qt::AlignHCenter);
    lp->addStretch();
    m_pages->addWidget(m_loadingPage);

    m_messagePage = new QWidget;
    m_messagePage->setObjectName(QStringLiteral("listMessage"));
    m_messageLayout = new QVBoxLayout(m_messagePage);
    QVBoxLayout *mp = m_messageLayout;
    mp->setContentsMargins(24, 24, 24, 24);
    mp->setSpacing(0);
    // placeMessage resizes this spacer to centre the message or place it at a given distance from
    // the top.
    m_messageTopSpace = new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Expanding);
    mp->addSpacerItem(m_messageTopSpace);
    m_messageIcon = new QLabel;
    m_messageIcon->setAlignment(Qt::AlignCenter);
    mp->addWidget(m_messageIcon, 0, Qt::AlignHCenter);
    mp->addSpacing(12);
    m_message = new QLabel;
    m_message->setObjectName(QStringLiteral("listMessageText"));
    m_message->setProperty("textStyle", "bodyMedium");
    m_message->setWordWrap(true);
    m_message->setAlignment(Qt::AlignCenter);
    m_message->setTextFormat(Qt::PlainText);
    m_message->setMaximumWidth(420);
    m_message->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // Centred: as wide as it may be (and wraps), with equal room beside it.
    auto *messageRow = new QHBoxLayout;
    messageRow->setContentsMargins(0, 0, 0, 0);
    messageRow->addStretch(1);
    // The 1000 to 1 stretches give the text almost all the width up to its 420 px maximum, and the
    // two equal stretches keep it centred.
    messageRow->addWidget(m_message, 1000);
    messageRow->addStretch(1);
    mp->addLayout(messageRow);
    mp->addSpacing(16);
    m_retry = new QPushButton(QStringLiteral("Erneut versuchen"));
    m_retry->setObjectName(QStringLiteral("listRetry"));
    m_retry->setCursor(Qt::PointingHandCursor);
    mp->addWidget(m_retry, 0, Qt::AlignHCenter);
    mp->addStretch();
    // Retrying shows the loading page and asks for a reload.
    connect(m_retry, &QPushButton::clicked, this, [this] {
        setLoading();
        emit refreshRequested();
    });
    // Empty and failed lists can be pulled too.
    m_messageArea = new RefreshScrollArea;
    m_messageArea->setWidget(m_messagePage);
    m_pages->addWidget(m_messageArea);
    // The message area's own spinner is stopped right away. If a reload follows, it shows on the
    // loading page instead.
    connect(m_messageArea, &RefreshScrollArea::refreshRequested, this, [this] {
        m_messageArea->setRefreshing(false);
        // A list that cannot be pulled keeps its message (the screen may set
        // the list's own area directly).
        if (!m_area->isRefreshEnabled())
            return;
        setLoading();
        emit refreshRequested();
    });

    m_area = new RefreshScrollArea;
    m_content = new QWidget;
    m_content->setObjectName(QStringLiteral("listContent"));
    m_rowsLayout = new QVBoxLayout(m_content);
    // Row spacing matches the layout spacing, so the gap between a header and the first row equals
    // the gap between rows.
    m_margins = QMargins(16, 16, 16, 16);
    m_rowsLayout->setContentsMargins(m_margins);
    m_rowsLayout->setSpacing(10);
    m_rows = new RowsView;
    m_rows->setSpacing(10);
    m_rowsLayout->addWidget(m_rows);
    m_rowsLayout->addStretch();
    m_area->setWidget(m_content);
    m_pages->addWidget(m_area);
    connect(m_area, &RefreshScrollArea::refreshRequested, this, &ListView::refreshRequested);
    // Row activations pass on only while rowsTakeActions() returns true.
    connect(m_rows, &RowsView::activated, this, [this](const QModelIndex &index) {
        if (rowsTakeActions())
            emit activated(index);
    });

    // Starts on the loading page, before any load is requested.
    show(State::Loading);
}

// Leaving the list stops its refresh spinner. For failure and empty states, the message area can
// be pulled only when the list area can. Failure uses the cloud icon, brighter text and the retry
// button, and is always centred. The empty state uses the inbox icon, dimmer text, and the
// position from setEmptyTop.
void ListView::show(State state)
{
    m_state = state;
    if (state != State::List)
        m_area->setRefreshing(false);
    switch (state) {
    case State::Loading: m_pages->setCurrentWidget(m_loadingPage); break;
    case State::List: m_pages->setCurrentWidget(m_area); break;
    case State::Failed:
    case State::Empty: {
        const bool failed = state == State::Failed;
        m_messageArea->setRefreshEnabled(m_area->isRefreshEnabled());
        m_messageIcon->setPixmap(icons::pixmap(failed ? QStringLiteral("cloud_off") : QStringLiteral("inbox"),
                                               failed ? theme::white(0.38) : theme::white(0.24), 44));
        m_message->setStyleSheet(QStringLiteral("color: %1;").arg(theme::css(theme::white(failed ? 0.80 : 0.54))));
        m_retry->setVisible(failed);
        placeMessage(failed ? -1 : m_emptyTop);
        m_pages->setCurrentWidget(m_messageArea);
        break;
    }
    }
}

// Each call raises the load number, which the caller keeps to recognise its own reply. With rows
// already shown, they stay visible under the refresh spinner. Otherwise the view stops following
// the model and shows the loading page.
int ListView::setLoading()
{
    ++m_load;
    m_loadInFlight = true;
    if (m_state == State::List) {
        m_area->setRefreshing(true);
        return m_load;
    }
    m_following = false;
    show(State::Loading);
    return m_load;
}

// Sets both areas, so an empty or failed list can be pulled exactly when the rows can.
void ListView::setRefreshEnabled(bool enabled)
{
    m_area->setRefreshEnabled(enabled);
    m_messageArea->setRefreshEnabled(enabled);
}

// Stops following the model, so later model signals do not replace the message with rows.
void ListView::setFailed(const QString &message)
{
    m_loadInFlight = false;
    m_following = false;
    m_message->setText(message);
    show(State::Failed);
}

// Unlike the message that followModel shows for an empty model, this one is the text given here.
void ListView::setEmpty(const QString &message)
{
    m_loadInFlight = false;
    m_following = false;
    m_message->setText(message);
    show(State::Empty);
}

// These connections only decide between the empty message and the list. Row geometry follows the
// model through RowsView's own connections.
void ListView::setModel(QAbstractItemModel *model)
{
    for (const QMetaObject::Connection &c : std::as_const(m_modelConnections))
        disconnect(c);
    m_modelConnections.clear();
    m_rows->setModel(model);
    if (model) {
        auto follow = [this] { followModel(); };
        m_modelConnections << connect(model, &QAbstractItemModel::rowsInserted, this, follow)
                           << connect(model, &QAbstractItemModel::rowsRemoved, this, follow)
                           << connect(model, &QAbstractItemModel::modelReset, this, follow)
                           << connect(model, &QAbstractItemModel::layoutChanged, this, follow);
    }
    followModel();
}

QAbstractItemModel *ListView::model() const
{
    return m_rows->model();
}

void ListView::setDelegate(QAbstractItemDelegate *delegate)
{
    m_rows->setDelegate(delegate);
}

// Raising the number makes any outstanding load number stale. The view then follows the model and
// shows either its rows or the empty message.
int ListView::showRows()
{
    // What shows now is newer than any load still under way (a write's
    // reply can bring the rows): that load's reply must not replace it.
    ++m_load;
    m_loadInFlight = false;
    m_following = true;
    m_area->setRefreshing(false);
    followModel();
    return m_load;
}

// Acts only after showRows. A model without rows and without a header shows m_emptyMessage. A
// header keeps the list page even with no rows.
void ListView::followModel()
{
    if (!m_following)
        return;
    if (m_rows->rowCount() == 0 && !m_header) {
        m_message->setText(m_emptyMessage);
        show(State::Empty);
    } else {
        show(State::List);
    }
}

void ListView::setEmptyTop(int top)
{
    // Any negative value becomes −1, meaning centred.
    m_emptyTop = top < 0 ? -1 : top;
    if (m_state == State::Empty)
        placeMessage(m_emptyTop);
}

void ListView::placeMessage(int top)
{
    // In the middle, or the given distance below the top with the room
    // left below it.
    const QMargins margins = m_messageLayout->contentsMargins();
    // Centred: a 24 px top margin and an expanding spacer that balances the stretch below.
    // Otherwise the spacer is fixed at top pixels with no margin, so top = 80 starts the icon 80
    // px below the page's top and leaves the rest of the room below.
    if (top < 0) {
        m_messageLayout->setContentsMargins(margins.left(), 24, margins.right(), margins.bottom());
        m_messageTopSpace->changeSize(0, 0, QSizePolicy::Minimum, QSizePolicy::Expanding);
    } else {
        m_messageLayout->setContentsMargins(margins.left(), 0, margins.right(), margins.bottom());
        m_messageTopSpace->changeSize(0, top, QSizePolicy::Minimum, QSizePolicy::Fixed);
    }
    m_messageLayout->invalidate();
}

void ListView::setHeader(QWidget *header)
{
    // Deletes the previous header. The new one goes above the rows, at the start of the content
    // layout.
    delete m_header;
    m_header = header;
    if (header)
        m_rowsLayout->insertWidget(0, header);
    followModel();
}

// The layout and the rows share the spacing, so the gap under a header matches the gaps between
// rows.
void ListView::setSpacing(int spacing)
{
    m_rowsLayout->setSpacing(spacing);
    m_rows->setSpacing(spacing);
}

void ListView::setContentMargins(const QMargins &margins)
{
    m_margins = margins;
    applyMargins();
}

void ListView::setMaxContentWidth(int width)
{
    m_maxContentWidth = qMax(0, width);
    applyMargins();
}

void ListView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    applyMargins();
}

// Widens the side margins equally when the content would be wider than the maximum. For example, a
// width of 1000 with 16 px margins and a 600 maximum leaves 368 px, giving 200 px on each side. An
// odd remainder goes to the right.
void ListView::applyMargins()
{
    QMargins m = m_margins;
    if (m_maxContentWidth > 0) {
        const int room = width() - m_margins.left() - m_margins.right() - m_maxContentWidth;
        if (room > 0) {
            m.setLeft(m.left() + room / 2);
            m.setRight(m.right() + room - room / 2);
        }
    }
    // The margins are set only when they change, since setting them invalidates the layout.
    if (m_rowsLayout->contentsMargins() != m)
        m_rowsLayout->setContentsMargins(m);
}

bool ListView::isRefreshing() const
{
    // Only the list area's refresh counts. The message area stops its own spinner as soon as it is
    // pulled.
    return m_area->isRefreshing();
}

} // namespace ui
