/*
 * A shown top-level window for screen tests whose only child, engineView, fills it with no margins
 * and becomes the navigator's host. The order in the constructor matters: the application look is
 * installed at most once per process, and the clock scale drops to 0.01 before anything is shown,
 * so animations finish almost at once. The destructor resets the navigator and lets its events run
 * before the window goes.
 */
#pragma once
// A window with the application look and the navigator in it, for screen tests.

#include "theme/app_theme.h"
#include "ui/clock.h"
#include "ui/navigator.h"
#include "ui/overlays.h"

#include <QApplication>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <memory>

namespace testing {

// The static flag keeps a second window from installing the look again.
inline void installLookOnce()
{
    static bool done = false;
    if (!done) {
        done = true;
        theme::installApplicationLook(*qApp);
    }
}

struct UiWindow {
    std::unique_ptr<QWidget> window;
    QWidget *view = nullptr;

    explicit UiWindow(int width = 1280, int height = 800)
    {
        installLookOnce();
        ui::clock::setScale(0.01);
        window = std::make_unique<QWidget>();
        window->setObjectName(QStringLiteral("testWindow"));
        auto *layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        view = new QWidget;
        view->setObjectName(QStringLiteral("engineView"));
        layout->addWidget(view);
        window->resize(width, height);
        window->show();
        ui::Navigator::instance().setHost(view);
        QApplication::processEvents();
    }
    ~UiWindow()
    {
        ui::Navigator::instance().resetForTests();
        QApplication::processEvents();
    }
    void resize(int width, int height)
    {
        window->resize(width, height);
        QApplication::processEvents();
    }
};

} // namespace testing
