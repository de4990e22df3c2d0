#pragma once
// A window with the application look, the navigator in it, the fake
// plug-ins and backend, the controller and the local-authentication object.

#include "support/core_fixture.h"
#include "support/test_helpers.h"
#include "support/test_window.h"

#include "app_exit.h"
#include "engine/channels.h"
#include "main.h"
#include "models/auth.h"
#include "platform/serial_queue.h"
#include "platform/web_auth_session.h"
#include "tavrel.h"
#include "theme/app_theme.h"
#include "ui/clock.h"
#include "ui/navigator.h"
#include <QWidget>
#include "ui/overlays.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QSet>
#include <QToolButton>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

namespace signin {

struct Fixture {
    testing::CoreFixture core;
    testing::UiWindow ui;
    std::unique_ptr<QWidget> &window = ui.window;
    QWidget *&view = ui.view;
    std::unique_ptr<Auth> localAuth;

    explicit Fixture(int width = 1100, int height = 900) : ui(width, height)
    {
        localAuth.reset(Auth::load());
        ::auth = localAuth.get();
        // The main screen offers the login-name prompt otherwise.
        core.tavrel->loginUsernamePromptDismissed = true;
        QApplication::processEvents();
    }
    ~Fixture()
    {
        // Saves are not awaited by the screens; let them finish before the
        // controller goes.
        (void)QTest::qWaitFor(
            [this] {
                auto *stores = core.tavrel->findChild<platform::SerialQueue *>();
                return !stores || stores->idle();
            },
            testing::kWaitMs);
        platform::cancelWebSession();
        ui::Navigator::instance().resetForTests();
        ::auth = nullptr;
        QApplication::processEvents();
    }

    testing::FakeBackend &backend() { return core.backend; }
    Tavrel *tavrel() { return core.tavrel.get(); }

    // The backend's requests as "METHOD path", without the session checks.
    QStringList requestsWithoutChecks() const
    {
        QStringList out;
        for (const auto &r : core.backend.requests())
            if (r.path != QLatin1String("auth/check"))
                out << r.method + QLatin1Char(' ') + r.path;
        return out;
    }
    QStringList allRequests() const
    {
        QStringList out;
        for (const auto &r : core.backend.requests())
            out << r.method + QLatin1Char(' ') + r.path;
        return out;
    }

    // A picture of the window, only when a developer asks for it
    // (TAVREL_TEST_SHOTS=1; CTest sets the folder, TAVREL_TEST_OUTPUT).
    void shoot(const QString &name) const
    {
        const QString dir = qEnvironmentVariable("TAVREL_TEST_OUTPUT");
        if (dir.isEmpty() || qEnvironmentVariableIntValue("TAVREL_TEST_SHOTS") != 1)
            return;
        QDir().mkpath(dir);
        window->grab().save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
    }
};

// The first n entries (the main screen loads the account once more itself).
inline QStringList head(const QStringList &list, qsizetype n) { return list.mid(0, n); }

inline QWidget *current() { return ui::Navigator::instance().current(); }
inline QString currentName() { return current() ? current()->objectName() : QString(); }

template<typename T>
T *child(QWidget *parent, const char *name)
{
    return parent ? parent->findChild<T *>(QLatin1String(name)) : nullptr;
}

inline QLineEdit *edit(QWidget *screen, const char *field)
{
    QWidget *f = child<QWidget>(screen, field);
    return f ? (f->inherits("QLineEdit") ? static_cast<QLineEdit *>(f) : f->findChild<QLineEdit *>()) : nullptr;
}

inline QString fieldError(QWidget *screen, const char *field)
{
    QWidget *f = child<QWidget>(screen, field);
    QLabel *l = f ? f->findChild<QLabel *>(QStringLiteral("fieldError")) : nullptr;
    return l && !l->isHidden() ? l->text() : QString();
}

inline void type(QWidget *screen, const char *field, const QString &text)
{
    QLineEdit *e = edit(screen, field);
    QVERIFY(e);
    e->setFocus();
    e->selectAll();
    if (text.isEmpty())
        QTest::keyClick(e, Qt::Key_Backspace);
    else
        QTest::keyClicks(e, text);
}

inline void click(QWidget *screen, const char *button)
{
    auto *b = child<QPushButton>(screen, button);
    QVERIFY2(b, button);
    QVERIFY2(b->isEnabled(), button);
    QTest::mouseClick(b, Qt::LeftButton);
}

// The newest open alert, its title, text and tone ("danger", "warning", "success").
inline ui::Dialog topAlert()
{
    const QList<ui::Dialog> open = ui::openDialogs();
    return open.isEmpty() ? nullptr : open.last();
}
inline QString alertTitle(const ui::Dialog &d)
{
    auto *l = d && d->widget() ? d->widget()->findChild<QLabel *>(QStringLiteral("alertTitle")) : nullptr;
    return l ? l->text() : QString();
}
inline QString alertText(const ui::Dialog &d)
{
    auto *l = d && d->widget() ? d->widget()->findChild<QLabel *>(QStringLiteral("alertText")) : nullptr;
    return l ? l->text() : QString();
}
inline QPushButton *alertConfirm(const ui::Dialog &d)
{
    return d && d->widget() ? d->widget()->findChild<QPushButton *>(QStringLiteral("alertConfirm")) : nullptr;
}
inline QString alertTone(const ui::Dialog &d)
{
    QPushButton *b = alertConfirm(d);
    return b ? b->property("tone").toString() : QString();
}

// The top toast's text, when one shows.
inline QString topToastText()
{
    for (QWidget *w : QApplication::allWidgets())
        if (w->objectName() == QLatin1String("topToastText") && w->isVisible())
            return static_cast<QLabel *>(w)->text();
    return {};
}

// Holds the messaging plug-in's calls unanswered while it lives. Going, it
// answers them late, so the fixture does not wait for them at its end.
class SilencedDeviceToken {
public:
    explicit SilencedDeviceToken(testing::CoreFixture &core) : m_held(std::make_shared<std::vector<engine::ReplyFn>>())
    {
        core.messenger.setMethodHandler(engine::channels::FirebaseMessaging,
                                        [held = m_held](const engine::MethodCall &, engine::ReplyFn reply) {
                                            held->push_back(std::move(reply));
                                        });
    }
    SilencedDeviceToken(const SilencedDeviceToken &) = delete;
    SilencedDeviceToken &operator=(const SilencedDeviceToken &) = delete;
    ~SilencedDeviceToken()
    {
        std::vector<engine::ReplyFn> held;
        held.swap(*m_held);
        for (engine::ReplyFn &reply : held)
            reply(engine::MethodResult::notImplementedResult());
    }

private:
    std::shared_ptr<std::vector<engine::ReplyFn>> m_held;
};

// Replaces the messaging plug-in's getToken with one that does not answer
// while the returned holder lives; declare it after the fixture.
[[nodiscard]] inline std::unique_ptr<SilencedDeviceToken> silenceDeviceToken(testing::CoreFixture &core)
{
    return std::make_unique<SilencedDeviceToken>(core);
}

// What the window's close saw when the app answered it.
struct ExitSeen {
    bool answered = false;
    int storeWrites = -1; // the store's writes by then
};

// Closes as the window does: the host asks the app to end and waits for its
// answer, which comes once every write already started has had its reply.
inline std::shared_ptr<ExitSeen> closeWindow(testing::CoreFixture &core)
{
    app_exit::attachExitHandler(&core.messenger);
    auto seen = std::make_shared<ExitSeen>();
    QPointer<fakes::FakeKeyValueStore> store(core.plugins.keyValueStore.get());
    core.messenger.invokeMethod(engine::channels::Lifecycle, {engine::channels::RequestAppExit, {}},
                                [seen, store](const engine::MethodResult &result) {
                                    seen->answered = result.ok();
                                    seen->storeWrites = store ? store->writes : -1;
                                });
    return seen;
}

} // namespace signin
