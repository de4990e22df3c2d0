#include "main_window.h"

#include "generated_plugin_registrant.h"
#include "ui_main_window.h"

#include "engine/channels.h"
#include "engine/view_controller.h"

#include <QAction>
#include <QCloseEvent>
#include <QEventLoopLocker>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>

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
    fitToScreen();
    RegisterGeneratedPlugins(m_viewController.get());
    // The keyboard's way to close the window.
    auto *quit = new QAction(this);
    quit->setObjectName(QStringLiteral("quitAction"));
    quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    connect(quit, &QAction::triggered, this, &QWidget::close);
    addAction(quit);
    // QMainWindow has no wake-up of its own to run.
}

MainWindow::Fit MainWindow::fitted(const QRect &frame, const QSize &minimum, const QRect &available)
{
    Fit fit{frame, minimum.boundedTo(available.size())};
    fit.frame.setSize(frame.size().boundedTo(available.size()));
    if (fit.frame.right() > available.right())
        fit.frame.moveRight(available.right());
    if (fit.frame.bottom() > available.bottom())
        fit.frame.moveBottom(available.bottom());
    if (fit.frame.left() < available.left())
        fit.frame.moveLeft(available.left());
    if (fit.frame.top() < available.top())
        fit.frame.moveTop(available.top());
    return fit;
}

void MainWindow::fitToScreen()
{
    // A window larger than the screen (a small screen, a large scale factor)
    // puts its lower part, and the controls there, out of reach.
    QScreen *screen = QGuiApplication::screenAt(geometry().center());
    if (!screen)
        screen = this->screen();
    if (!screen)
        return;
    const Fit fit = fitted(geometry(), minimumSize(), screen->availableGeometry());
    setMinimumSize(fit.minimum);
    if (fit.frame != geometry())
        setGeometry(fit.frame);
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    QMainWindow::closeEvent(event);
    if (!event->isAccepted() || isClosing())
        return;
    m_closed = true;
    // The window goes now; the process waits until App has sent and
    // answered the writes the user started and written its store.
    // Without App listening there is nothing to wait for.
    engine::LocalMessenger *messenger = m_viewController->messenger();
    if (!messenger->hasMethodHandler(engine::channels::Lifecycle))
        return;
    m_exitLock = std::make_unique<QEventLoopLocker>();
    QPointer<MainWindow> self(this);
    messenger->invokeMethod(engine::channels::Lifecycle, {engine::channels::RequestAppExit, {}},
                            [self](const engine::MethodResult &) {
                                if (self)
                                    self->m_exitLock.reset();
                            });
}
