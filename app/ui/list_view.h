#pragma once
// Server lists: a scroll area that refreshes when pulled down (also by
// scrolling on past the top with the wheel, and by F5 or Ctrl+R), the rows
// view that paints the rows of a model through a delegate (only the rows in
// view cost paint time; no widget per row), and the list view with the four
// states loading, failed, empty and list.
//
// A screen gives its own row type as a model (ui::RowModel<T> keeps rows in
// place across reloads) and a delegate that paints one row:
//
//   m_model = new ui::RowModel<Ticket>(...);
//   m_list->setModel(m_model);
//   m_list->setDelegate(new TicketRowDelegate(m_list));
//   connect(m_list, &ui::ListView::activated, this, [this](const QModelIndex &i) { open(m_model->at(i.row())); });
//   ... after a load: m_model->setRows(tickets); m_list->showRows();

#include <QAbstractItemDelegate>
#include <QHash>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QScrollArea>
#include <QWidget>

class QAbstractItemModel;
class QAccessibleInterface;
class QLabel;
class QPushButton;
class QSpacerItem;
class QStackedLayout;
class QTimer;
class QVBoxLayout;

namespace ui {

class Spinner;

class RefreshScrollArea : public QScrollArea {
    Q_OBJECT
public:
    // How far the content must be pulled (or wheeled past the top).
    static constexpr int kPullThreshold = 72;

    explicit RefreshScrollArea(QWidget *parent = nullptr);

    // While refreshing the indicator turns at the top; set it back when the
    // reload has finished.
    void setRefreshing(bool refreshing);
    bool isRefreshing() const { return m_refreshing; }
    // Pulling and the shortcuts do nothing while disabled.
    void setRefreshEnabled(bool enabled) { m_refreshEnabled = enabled; }
    bool isRefreshEnabled() const { return m_refreshEnabled; }
    // Starts a refresh as the user would.
    void triggerRefresh();

signals:
    void refreshRequested();
    // A drag became a pull: the press it started with is no tap.
    void pullStarted();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    void setPull(int distance);
    void placeIndicator();
    bool atTop() const;

    bool m_refreshing = false;
    bool m_refreshEnabled = true;
    bool m_tracking = false;
    bool m_pulling = false;
    QPoint m_pressPos;
    int m_pull = 0;
    int m_wheelOverscroll = 0;
    qint64 m_lastWheel = 0;
    QWidget *m_indicator;
    Spinner *m_spinner;
};

// The rows of a model, one below the other, each painted by the delegate
// with the QStyleOptionViewItem states State_MouseOver (hover), State_Sunken
// (pressed) and State_HasFocus (the current row while the list has keyboard
// focus). Put it into a QScrollArea (alone or with other widgets in a
// column): it is as tall as all rows (a widget's height limit, 16,777,215
// pixels, allows some 200,000 rows of 80), and paints only what is exposed.
//
// Keys: Up/Down, Page Up/Down, Home/End move the current row (scrolled into
// view), Enter, Return and Space open it; a click opens the row under it.
// Taking the focus scrolls nothing: the current row stays current when it
// shows whole, else the nearest row that does becomes current.
class RowsView : public QWidget {
    Q_OBJECT
public:
    explicit RowsView(QWidget *parent = nullptr);
    ~RowsView() override;

    // Neither is owned. Without a delegate a QStyledItemDelegate paints the
    // display text.
    void setModel(QAbstractItemModel *model);
    QAbstractItemModel *model() const { return m_model; }
    void setDelegate(QAbstractItemDelegate *delegate);
    QAbstractItemDelegate *delegate() const;
    // All rows as tall as the first one's size hint (default): nothing is
    // measured per row. Off: each row's size hint is asked, at once for the
    // rows in view (and for any row whose place is asked), the rest in
    // slices of a few milliseconds across turns of the event loop, meanwhile
    // standing at an estimated height; what shows stays put as rows above it
    // get measured.
    void setUniformRowHeights(bool uniform);
    // Every row measured (always so for uniform rows).
    bool allRowsMeasured() const { return m_uniform || m_unmeasured == 0; }
    // Space between two rows.
    void setSpacing(int spacing);

    int rowCount() const;
    // The row under the point (this widget's coordinates); invalid between rows.
    QModelIndex indexAt(const QPoint &pos) const;
    // Where the row is painted, in this widget's coordinates.
    QRect visualRect(const QModelIndex &index) const;
    // The rows at least partly inside the scroll area's viewport.
    QModelIndexList indexesInView() const;
    QModelIndex currentIndex() const { return m_current; }
    void setCurrentIndex(const QModelIndex &index);
    // Scrolls the enclosing scroll area so that the row shows whole.
    void scrollTo(const QModelIndex &index);
    // Opens the row as a tap would.
    void activate(const QModelIndex &index);
    // Marks the current row as reached by the keyboard (its focus ring shows
    // while the view has the focus).
    void showKeyboardFocus();

    // For the accessibility layer: the interface of one row.
    QAccessibleInterface *accessibleRow(int row) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

signals:
    // A click, or Enter / Return / Space on the current row.
    void activated(const QModelIndex &index);

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void relayout();
    void rowsChanged();
    // Rows of differing heights: measuring near the view and in slices.
    void rowsInserted(int first, int last);
    void rowsRemoved(int first, int last);
    void placeRowsFrom(int first);
    void forgetHeights(int first, int last);
    bool measureRow(int row) const;
    void measureInView();
    void measureSlice();
    void rebuildTops() const;
    void heightsChanged() const;
    int viewportHeight() const;
    // The first row in view, -1 when nothing shows; keepAnchor moves the
    // scroll area so that it stays where it was after heights above it changed.
    int anchorRow() const;
    void keepAnchor(int row, int oldTop);
    void applyShift();
    int rowTop(int row) const;
    int rowHeight(int row) const;
    int contentHeight() const;
    int laidOutRows() const;
    // The first row whose area (with the gap below it) reaches down to y.
    int rowAtOrBelow(int y) const;
    QScrollArea *scrollArea() const;
    void watchScrollArea();
    void updateRow(const QModelIndex &index);
    void setHover(const QModelIndex &index);
    void cancelPress();
    void dropAccessibleRows() const;
    // The current row when it shows whole, else the nearest row that does.
    QModelIndex rowToFocus() const;
    QStyleOptionViewItem optionFor(const QModelIndex &index) const;

    QPointer<QAbstractItemModel> m_model;
    QPointer<QAbstractItemDelegate> m_delegate;
    QAbstractItemDelegate *m_fallbackDelegate;
    QList<QMetaObject::Connection> m_modelConnections;
    QPointer<QScrollArea> m_watchedArea;
    bool m_uniform = true;
    int m_spacing = 0;
    int m_rowHeight = 0;        // uniform rows
    // Otherwise: each row's height (estimated until measured), the top of
    // each row and then the end, and what is still to measure.
    mutable QList<int> m_heights;
    mutable QList<bool> m_measured;
    mutable QList<int> m_tops;
    mutable int m_unmeasured = 0;
    mutable int m_measureFrom = 0;  // no unmeasured row before it
    mutable int m_shift = 0;        // what the scroll area owes the rows in view
    mutable int m_estimate = 0;
    mutable bool m_topsStale = false;
    QTimer *m_measureTimer = nullptr;
    int m_laidOut = 0;
    int m_width = -1;
    QPersistentModelIndex m_current;
    QPersistentModelIndex m_hover;
    QPersistentModelIndex m_pressed;
    int m_keptRow = -1;         // the current row's place across a reset or removal
    bool m_keyboardFocus = false;
    mutable QHash<int, quintptr> m_accessibleRows;
};

class ListView : public QWidget {
    Q_OBJECT
public:
    enum class State { Loading, Failed, Empty, List };

    explicit ListView(QWidget *parent = nullptr);

    // Loading (a centred progress indicator). While the list is already
    // shown a reload keeps it and shows the refresh indicator instead.
    // Returns the load's number: when loads overlap, only the newest one's
    // reply may be shown (isLatestLoad).
    int setLoading();
    bool isLatestLoad(int load) const { return load == m_load; }
    // From setLoading until the rows, the failure or the empty message show.
    bool isLoadInFlight() const { return m_loadInFlight; }
    // Rows that start writes (delete, switch, restore) take no tap or key
    // while a load is in flight: the reply may put another row in their
    // place.
    void setRowsStartWrites(bool writes) { m_rowsStartWrites = writes; }
    bool rowsTakeActions() const { return !(m_rowsStartWrites && m_loadInFlight); }
    // Pulling, the wheel past the top and F5 refresh (the list and its
    // empty or failed message alike).
    void setRefreshEnabled(bool enabled);
    // Failed: the message and the button "Erneut versuchen".
    void setFailed(const QString &message);
    // Failed with the text given with setFailedMessage (a load cycle's end).
    void setFailed() { setFailed(m_failedMessage); }
    void setFailedMessage(const QString &message) { m_failedMessage = message; }
    // Empty: the message.
    void setEmpty(const QString &message);
    // The rows (see RowsView; neither is owned).
    void setModel(QAbstractItemModel *model);
    QAbstractItemModel *model() const;
    void setDelegate(QAbstractItemDelegate *delegate);
    // Shows the model's rows after a load and ends the refresh indicator; a
    // model without rows shows the empty message given with setEmptyMessage.
    // A load started before is no longer the newest (isLatestLoad).
    // From then on the list follows the model: empty when its last row goes,
    // the list again when rows come. Returns the number that is now the
    // newest load's: a load that shows its first rows and goes on filling
    // takes it, so that a later load still supersedes it.
    int showRows();
    void setEmptyMessage(const QString &message) { m_emptyMessage = message; }
    // Where the empty message shows: this far below the top of the list
    // (its icon first, the text below); -1 (the default) in the middle. A
    // failure always shows in the middle.
    void setEmptyTop(int top);
    // A widget above the rows, scrolling with them (the view owns it).
    void setHeader(QWidget *header);
    void setSpacing(int spacing);
    void setContentMargins(const QMargins &margins);
    // The rows keep at most this width, centred; the view (and its scroll
    // bar) still spans its place. 0: the rows fill it.
    void setMaxContentWidth(int width);

    State state() const { return m_state; }
    RowsView *rowsView() const { return m_rows; }
    RefreshScrollArea *scrollArea() const { return m_area; }
    QLabel *messageLabel() const { return m_message; }
    QPushButton *retryButton() const { return m_retry; }
    bool isRefreshing() const;

signals:
    // Pulled, wheeled past the top, F5/Ctrl+R, or "Erneut versuchen".
    void refreshRequested();
    // A row was tapped or opened with the keyboard.
    void activated(const QModelIndex &index);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void show(State state);
    void placeMessage(int top);
    void followModel();
    void applyMargins();

    State m_state = State::Loading;
    bool m_following = false;
    int m_load = 0;
    bool m_loadInFlight = false;
    bool m_rowsStartWrites = false;
    QMargins m_margins;
    int m_maxContentWidth = 0;
    QString m_emptyMessage;
    QString m_failedMessage;
    int m_emptyTop = -1;
    QVBoxLayout *m_messageLayout;
    QSpacerItem *m_messageTopSpace;
    QStackedLayout *m_pages;
    QWidget *m_loadingPage;
    QWidget *m_messagePage;
    RefreshScrollArea *m_area;
    RefreshScrollArea *m_messageArea;
    QWidget *m_content;
    QVBoxLayout *m_rowsLayout;
    RowsView *m_rows;
    QList<QMetaObject::Connection> m_modelConnections;
    QPointer<QWidget> m_header;
    QLabel *m_messageIcon;
    QLabel *m_message;
    QPushButton *m_retry;
};

} // namespace ui
