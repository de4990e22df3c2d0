#pragma once
// Server lists: a scroll area that refreshes when pulled down (also by
// scrolling on past the top with the wheel, and by F5 or Ctrl+R), and the
// list view with the four states loading, failed, empty and list.

#include <QPointer>
#include <QScrollArea>
#include <QWidget>

class QLabel;
class QPushButton;
class QStackedLayout;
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
    // Starts a refresh as the user would.
    void triggerRefresh();

signals:
    void refreshRequested();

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

class ListView : public QWidget {
    Q_OBJECT
public:
    enum class State { Loading, Failed, Empty, List };

    explicit ListView(QWidget *parent = nullptr);

    // Loading (a centred progress indicator). While the list is already
    // shown a reload keeps it and shows the refresh indicator instead.
    void setLoading();
    // Failed: the message and the button "Erneut versuchen".
    void setFailed(const QString &message);
    // Empty: the message.
    void setEmpty(const QString &message);
    // The list (the view owns the rows); an empty list shows the empty
    // message given with setEmptyMessage.
    void setItems(const QList<QWidget *> &rows);
    void setEmptyMessage(const QString &message) { m_emptyMessage = message; }
    // A widget above the rows, scrolling with them (the view owns it).
    void setHeader(QWidget *header);
    void setSpacing(int spacing);
    void setContentMargins(const QMargins &margins);

    State state() const { return m_state; }
    QList<QWidget *> rows() const { return m_rows; }
    RefreshScrollArea *scrollArea() const { return m_area; }
    QLabel *messageLabel() const { return m_message; }
    QPushButton *retryButton() const { return m_retry; }
    bool isRefreshing() const;

signals:
    // Pulled, wheeled past the top, F5/Ctrl+R, or "Erneut versuchen".
    void refreshRequested();

private:
    void show(State state);

    State m_state = State::Loading;
    QString m_emptyMessage;
    QStackedLayout *m_pages;
    QWidget *m_loadingPage;
    QWidget *m_messagePage;
    RefreshScrollArea *m_area;
    RefreshScrollArea *m_messageArea;
    QWidget *m_content;
    QVBoxLayout *m_rowsLayout;
    QPointer<QWidget> m_header;
    QList<QWidget *> m_rows;
    QLabel *m_messageIcon;
    QLabel *m_message;
    QPushButton *m_retry;
};

} // namespace ui
