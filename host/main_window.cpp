#include "main_window.h"

#include "generated_plugin_registrant.h"
#include "plugins/plugin_support.h"
#include "ui_main_window.h"

#include "engine/channels.h"
#include "engine/view_controller.h"

#include <QAction>
#include <QApplication>
#include <QChildEvent>
#include <QCloseEvent>
#include <QDialog>
#include <QEventLoopLocker>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QTimer>

#include <memory>

namespace {

// A dialog of the window's own (the toolkit's file dialog) is a window of
// its own that blocks this one, so the quit key would not reach the window:
// each such dialog carries the key too.
class QuitInDialogs : public QObject {
public:
    QuitInDialogs(QAction *quit, QWidget *window) : QObject(window), m_quit(quit) {}

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::ChildPolished) {
            // Dialogs only: a menu would show the action as an entry.
            if (auto *dialog = qobject_cast<QDialog *>(static_cast<QChildEvent *>(event)->child()))
                dialog->addAction(m_quit);
        }
        return false;
    }

private:
    QAction *m_quit;
};

} // namespace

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
    // The keyboard's way to close the window, also while a drop-down list,
    // a menu or a dialog of the window has the keyboard (a window shortcut
    // is matched against that popup or dialog instead).
    auto *quit = new QAction(this);
    quit->setObjectName(QStringLiteral("quitAction"));
    quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    quit->setShortcutContext(Qt::ApplicationShortcut);
    connect(quit, &QAction::triggered, this, [this] {
        // What is open goes first by its own way out, as a click beside it
        // or its cancel would: a list or menu closes, a dialog answers as
        // cancelled (and no longer blocks the window's close).
        for (int i = 0; i < 16 && QApplication::activePopupWidget(); ++i)
            QApplication::activePopupWidget()->close();
        QList<QPointer<QDialog>> dialogs;
        for (QDialog *dialog : findChildren<QDialog *>(Qt::FindDirectChildrenOnly))
            if (dialog->isVisible())
                dialogs << dialog;
        for (const QPointer<QDialog> &dialog : std::as_const(dialogs))
            if (dialog)
                dialog->close();
        close();
    });
    addAction(quit);
    installEventFilter(new QuitInDialogs(quit, this));
    // QMainWindow has no wake-up of its own to run.
}

MainWindow::Fit MainWindow::fitted(const QRect &frame, const QSize &minimum, const QRect &available,
                                   const QMargins &margins)
{
    // The window's part of the area: what the title bar and borders leave.
    const QRect room = available.marginsRemoved(margins);
    Fit fit{frame, minimum.boundedTo(room.size())};
    fit.frame.setSize(frame.size().boundedTo(room.size()));
    if (fit.frame.right() > room.right())
        fit.frame.moveRight(room.right());
    if (fit.frame.bottom() > room.bottom())
        fit.frame.moveBottom(room.bottom());
    if (fit.frame.left() < room.left())
        fit.frame.moveLeft(room.left());
    if (fit.frame.top() < room.top())
        fit.frame.moveTop(room.top());
    return fit;
}

void MainWindow::fitToScreen(const QMargins &margins)
{
    // A window larger than the screen (a small screen, a large scale factor)
    // puts its lower part, and the controls there, out of reach.
    QScreen *screen = QGuiApplication::screenAt(geometry().center());
    if (!screen)
        screen = this->screen();
    if (!screen)
        return;
    const Fit fit = fitted(geometry(), minimumSize(), screen->availableGeometry(), margins);
    setMinimumSize(fit.minimum);
    if (fit.frame != geometry())
        setGeometry(fit.frame);
}

void MainWindow::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (m_framed)
        return;
    m_framed = true;
    // The title bar and borders are known only some time after the first
    // show, once the window manager has framed the window (none without
    // one); a window that fitted without them may stick out by their height.
    auto *watch = new QTimer(this);
    watch->setInterval(50);
    auto ticks = std::make_shared<int>(0);
    connect(watch, &QTimer::timeout, this, [this, watch, ticks] {
        const QRect outer = frameGeometry();
        const QRect inner = geometry();
        const bool known = outer != inner;
        if (known && !isMaximized() && !isFullScreen())
            fitToScreen(QMargins(inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                                 outer.bottom() - inner.bottom()));
        if (known || ++*ticks >= 40)
            watch->deleteLater();
    });
    watch->start();
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    QMainWindow::closeEvent(event);
    if (!event->isAccepted() || isClosing())
        return;
    m_closed = true;
    const int close = ++m_closes;
    // The window goes now; the process waits until App has sent and
    // answered the writes the user started and written its store.
    // Without App listening there is nothing to wait for.
    engine::LocalMessenger *messenger = m_viewController->messenger();
    if (!messenger->hasMethodHandler(engine::channels::Lifecycle)) {
        m_ending = true;
        return;
    }
    m_exitLock = std::make_unique<QEventLoopLocker>();
    QPointer<MainWindow> self(this);
    messenger->invokeMethod(engine::channels::Lifecycle, {engine::channels::RequestAppExit, {}},
                            [self, close](const engine::MethodResult &result) {
                                // Called off by a later start, whose window is back.
                                if (!self || self->m_closes != close || !self->m_closed
                                    || (result.ok() && !result.value.toBool()))
                                    return;
                                self->m_ending = true;
                                self->m_exitLock.reset();
                            });
}

void MainWindow::reopen(std::function<void(bool)> answer)
{
    if (!m_closed) {
        answer(true);
        return;
    }
    if (m_ending) {
        answer(false);
        return;
    }
    const int close = m_closes;
    QPointer<MainWindow> self(this);
    m_viewController->messenger()->invokeMethod(
        engine::channels::Lifecycle, {engine::channels::CancelAppExit, {}},
        [self, close, answer](const engine::MethodResult &result) {
            if (!self) {
                answer(false);
                return;
            }
            // Shown or closed again meanwhile: asked as it is now.
            if (self->m_closes != close || !self->m_closed) {
                self->reopen(answer);
                return;
            }
            if (self->m_ending || !result.ok() || !result.value.toBool()) {
                answer(false);
                return;
            }
            self->m_closed = false;
            // Shown before the lock goes, so the process does not end in between.
            plugins::bringToFront(self);
            self->m_exitLock.reset();
            answer(true);
        });
}
