#include "main_window.h"

#include "generated_plugin_registrant.h"
#include "ui_main_window.h"

#include "engine/view_controller.h"

MainWindow::MainWindow(const QString &appLibraryPath, QWidget *parent)
    : QMainWindow(parent), m_appLibraryPath(appLibraryPath), m_ui(std::make_unique<Ui::MainWindow>())
{
    m_ui->setupUi(this);
    awakeFromNib();
}

MainWindow::~MainWindow() = default;

void MainWindow::awakeFromNib()
{
    m_viewController = std::make_unique<engine::ViewController>(m_appLibraryPath);
    const QRect frame = geometry();
    setCentralWidget(m_viewController->view());
    // Putting the view in may resize the window; keep the described frame.
    setGeometry(frame);
    RegisterGeneratedPlugins(m_viewController.get());
    // QMainWindow has no wake-up of its own to run.
}
