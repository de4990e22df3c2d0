#pragma once

#include <QMainWindow>

#include <functional>
#include <memory>

class QEventLoopLocker;

namespace engine {
class ViewController;
}
namespace Ui {
class MainWindow;
}

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    // appLibraryPath: where App is opened from; empty starts no App (tests).
    explicit MainWindow(const QString &appLibraryPath, QWidget *parent = nullptr);
    ~MainWindow() override;

    engine::ViewController *viewController() const { return m_viewController.get(); }
    // From the user's close on (until a later start brings it back): the
    // window is gone and the process ends as soon as App has finished what
    // the user started.
    bool isClosing() const { return m_closed; }
    // A later start while the window is closing: while App can still take
    // its exit back, the window comes back (the writes under way go on) and
    // answer(true) follows; answer(false) once the process ends for good.
    // An open window answers true at once.
    void reopen(std::function<void(bool shown)> answer);

    // The frame and minimum size the window takes on a screen whose
    // available area is given: the described ones where they fit, else
    // shrunk to the area and moved into it. With the window manager's
    // margins (title bar, borders) the window and its margins fit together;
    // frame and minimum are the window's own, without them.
    struct Fit {
        QRect frame;
        QSize minimum;
    };
    static Fit fitted(const QRect &frame, const QSize &minimum, const QRect &available,
                      const QMargins &margins = {});

protected:
    // Runs once the window has been built from its description.
    void awakeFromNib();
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    // The described frame and minimum, within the screen's available area
    // (with the window manager's margins, once they are known).
    void fitToScreen(const QMargins &margins = {});

    QString m_appLibraryPath;
    std::unique_ptr<Ui::MainWindow> m_ui;
    std::unique_ptr<engine::ViewController> m_viewController;
    // Holds the process while App finishes after the close.
    std::unique_ptr<QEventLoopLocker> m_exitLock;
    bool m_closed = false;
    // App has let the process end (or there is no App): no way back.
    bool m_ending = false;
    // Counts the closes, so an answer meant for an earlier one is known.
    int m_closes = 0;
    // Fitted again once the window manager has framed it (watched from the
    // first show on).
    bool m_framed = false;
};
