#pragma once
// A window with the application look and the navigator, the fake plug-ins
// and backend, and the controller.

#include "support/core_fixture.h"
#include "support/test_helpers.h"
#include "support/test_window.h"

#include "main.h"
#include "screens/destinations.h"
#include "tavrel.h"
#include "theme/app_theme.h"
#include "ui/clock.h"
#include "ui/navigator.h"

#include <QWidget>

#include "ui/overlays.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

namespace shell {

struct Fixture {
    testing::CoreFixture core;
    testing::UiWindow ui;
    std::unique_ptr<QWidget> &window = ui.window;
    QWidget *&view = ui.view;

    explicit Fixture(int width = 1280, int height = 860) : ui(width, height) {}
    ~Fixture() { setScreenFactoryForTests({}); }

    testing::FakeBackend &backend() { return core.backend; }
    Tavrel *tavrel() { return core.tavrel.get(); }

    void resize(int width, int height = 860)
    {
        window->resize(width, height);
        settle();
    }

    // Signed in, with a profile that has a login name (no prompt).
    void signInWithProfile(const nlohmann::ordered_json &extra = nlohmann::ordered_json::object())
    {
        core.signIn();
        nlohmann::ordered_json profile = {{"money", "12.50"},   {"firstname", "Mia"},  {"lastname", "Berger"},
                                          {"email", "mia@example.org"}, {"login_username", "mia"},
                                          {"support_pin", "4711"}, {"tickets", 3}};
        for (auto it = extra.begin(); it != extra.end(); ++it)
            profile[it.key()] = it.value();
        backend().on(QStringLiteral("GET"), QStringLiteral("profile"), testing::FakeReply::success(profile));
        backend().on(QStringLiteral("GET"), QStringLiteral("products"), testing::FakeReply::success(nlohmann::ordered_json::array()));
        backend().on(QStringLiteral("GET"), QStringLiteral("affiliate"),
                     testing::FakeReply::success({{"link", "x"}, {"clicks", 1}, {"money", "1.00"}}));
    }

    // The main screen's first loads have reached the server: the profile,
    // then products and affiliate data side by side (either may come first).
    [[nodiscard]] bool waitForStartLoads() const
    {
        return QTest::qWaitFor(
            [this] {
                return core.backend.count(QStringLiteral("GET"), QStringLiteral("products")) >= 1
                    && core.backend.count(QStringLiteral("GET"), QStringLiteral("affiliate")) >= 1;
            },
            testing::kWaitMs);
    }

    static void settle()
    {
        for (int i = 0; i < 4; ++i)
            QApplication::processEvents();
    }

    // A picture of the window, only when a developer asks for it
    // (TAVREL_TEST_SHOTS=1; CTest sets the folder, TAVREL_TEST_OUTPUT).
    void shoot(const QString &name) const
    {
        const QString dir = qEnvironmentVariable("TAVREL_TEST_OUTPUT");
        if (dir.isEmpty() || qEnvironmentVariableIntValue("TAVREL_TEST_SHOTS") != 1)
            return;
        QDir().mkpath(dir);
        settle();
        window->grab().save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
    }
};

inline QWidget *current() { return ui::Navigator::instance().current(); }
inline QString currentName() { return current() ? current()->objectName() : QString(); }

// Screens of the destinations, named "dest<N>", for tests of what opens.
inline void labelledDestinations()
{
    setScreenFactoryForTests([](Destination d, const QString &) -> QWidget * {
        auto *w = new QLabel(QStringLiteral("dest%1").arg(int(d)));
        w->setObjectName(QStringLiteral("dest%1").arg(int(d)));
        return w;
    });
}
inline QString destinationName(Destination d) { return QStringLiteral("dest%1").arg(int(d)); }

template<typename T>
T *child(QWidget *parent, const char *name)
{
    return parent ? parent->findChild<T *>(QLatin1String(name)) : nullptr;
}

// The open dialogs' root widgets, oldest first.
inline QList<ui::Dialog> dialogs() { return ui::openDialogs(); }

inline QWidget *overlay(const char *name)
{
    QWidget *top = ui::Navigator::instance().overlayParent();
    return top ? top->findChild<QWidget *>(QLatin1String(name)) : nullptr;
}

} // namespace shell
