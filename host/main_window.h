#pragma once

#include <QMainWindow>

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
    // From the user's close on: the window is gone and the process ends as
    // soon as App has finished what the user started.
    bool isClosing() const { return m_closed; }

    // The frame and minimum size the window takes on a screen whose
    // available area is given: the described ones where they fit, else
    // shrunk to the area and moved into it.
    struct Fit {
        QRect frame;
        QSize minimum;
    };
    static Fit fitted(const QRect &frame, const QSize &minimum, const QRect &available);

protected:
    // Runs once the window has been built from its description.
    void awakeFromNib();
    void closeEvent(QCloseEvent *event) override;

private:
    // The described frame and minimum, within the screen's available area.
    void fitToScreen();

    QString m_appLibraryPath;
    std::unique_ptr<Ui::MainWindow> m_ui;
    std::unique_ptr<engine::ViewController> m_viewController;
    // Holds the process while App finishes after the close.
    std::unique_ptr<QEventLoopLocker> m_exitLock;
    bool m_closed = false;
};
