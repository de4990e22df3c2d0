#pragma once

#include <QObject>

class QApplication;

// Decides the application's life cycle.
class AppDelegate : public QObject {
    Q_OBJECT
public:
    explicit AppDelegate(QApplication *application);

    bool applicationShouldTerminateAfterLastWindowClosed() const { return true; }
    // Qt on Linux restores no window state of its own; nothing to secure.
    bool applicationSupportsSecureRestorableState() const { return true; }
};
