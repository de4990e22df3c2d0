#pragma once
// A screen that shows one object from the server: loading (a centred
// progress indicator), failed (the message and "Erneut versuchen"), or the
// content the screen gives. Like ListView it numbers its loads, so only the
// newest one's reply is shown.

#include <QWidget>

class QLabel;
class QPushButton;
class QStackedLayout;

namespace ui {

class ObjectView : public QWidget {
    Q_OBJECT
public:
    enum class State { Loading, Failed, Content };

    // The view owns content.
    ObjectView(QWidget *content, const QString &failedMessage, QWidget *parent = nullptr);

    // Shows the progress indicator; returns the load's number.
    int setLoading();
    bool isLatestLoad(int load) const { return load == m_load; }
    void setFailed();
    void showContent();

    State state() const { return m_state; }
    bool isLoading() const { return m_state == State::Loading; }
    bool hasFailed() const { return m_state == State::Failed; }
    QLabel *messageLabel() const { return m_message; }
    QPushButton *retryButton() const { return m_retry; }

signals:
    // "Erneut versuchen".
    void retryRequested();

private:
    void show(State state);

    State m_state = State::Loading;
    int m_load = 0;
    QStackedLayout *m_pages;
    QWidget *m_loadingPage;
    QWidget *m_failedPage;
    QWidget *m_content;
    QLabel *m_message;
    QPushButton *m_retry;
};

} // namespace ui
