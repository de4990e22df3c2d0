#pragma once

#include <QMainWindow>

#include <memory>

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

protected:
    // Runs once the window has been built from its description.
    void awakeFromNib();

private:
    QString m_appLibraryPath;
    std::unique_ptr<Ui::MainWindow> m_ui;
    std::unique_ptr<engine::ViewController> m_viewController;
};
