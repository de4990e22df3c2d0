#pragma once
// One stack of screens inside the engine view. Reachable without a widget,
// so the controller and push handling can navigate too.

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QVariant>

#include <functional>

class QFileDialog;
class QStackedWidget;
class QWidget;

namespace ui {

class DialogHandle;

class Navigator : public QObject {
    Q_OBJECT
public:
    static Navigator &instance();

    // The widget the stack lives in (normally the engine view). Until a host
    // is set there is no view context: dialogs and pushes do nothing.
    void setHost(QWidget *host);
    QWidget *host() const;
    // True once a host exists (the root view was built).
    bool hasView() const;
    // The top-level widget that overlays (alerts, toasts, ...) cover.
    QWidget *overlayParent() const;

    // Shows the screen on top and resumes with the value given to back()
    // (an invalid QVariant when it was removed another way). The navigator
    // owns the screen.
    QCoro::Task<QVariant> push(QWidget *screen);
    // Same, without waiting for the result.
    void pushScreen(QWidget *screen);
    // Removes the top screen; never removes the last one.
    void back(const QVariant &result = {});
    // Removes the two top screens (dialogs are no screens: for an alert whose
    // confirm "goes back twice" use ui::closeAndGoBack).
    void backTwice();
    // Removes every screen (and every open overlay and file dialog) and
    // shows this one.
    void replaceAll(QWidget *screen);

    QWidget *current() const;
    int depth() const;
    QList<QWidget *> screens() const;
    // True while the screen is in the stack. A removed screen may still exist
    // until its deferred deletion, so a live pointer alone is not enough.
    bool isOpen(const QWidget *screen) const;
    // The screen in the stack that holds the widget (itself included), or nullptr.
    QWidget *screenOf(const QWidget *widget) const;
    // The toolkit's file dialogs shown over the host's window: a screen's
    // picker, which blocks the window while it is open.
    QList<QFileDialog *> fileDialogs() const;

    // Drops all screens and the host; for tests.
    void resetForTests();

signals:
    void currentChanged(QWidget *screen);

private:
    Navigator() = default;
    struct Private;
    Private *d();
    const Private *d() const;
};

// For a confirm button that "goes back twice": closes its alert, then the
// screen behind it (Navigator::back with the result). Use as onConfirmWithHandle.
std::function<void(DialogHandle &)> closeAndGoBack(const QVariant &result = {});

} // namespace ui
