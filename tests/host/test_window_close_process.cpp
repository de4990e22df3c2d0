// The built program on a real X server: the window a user sees, closed the way
// a window manager closes it or by Ctrl+Q, ends the process with code 0.

#include "support/wait_bound.h"
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

namespace {

xcb_atom_t atom(xcb_connection_t *connection, const char *name)
{
    const xcb_intern_atom_cookie_t cookie = xcb_intern_atom(connection, 0, uint16_t(strlen(name)), name);
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(xcb_intern_atom_reply(connection, cookie, nullptr), &std::free);
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

QByteArray windowName(xcb_connection_t *connection, xcb_window_t window)
{
    const auto cookie = xcb_get_property(connection, 0, window, XCB_ATOM_WM_NAME, XCB_ATOM_ANY, 0, 256);
    std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(xcb_get_property_reply(connection, cookie, nullptr), &std::free);
    if (!reply)
        return {};
    return QByteArray(static_cast<const char *>(xcb_get_property_value(reply.get())), xcb_get_property_value_length(reply.get()));
}

bool isViewable(xcb_connection_t *connection, xcb_window_t window)
{
    const auto cookie = xcb_get_window_attributes(connection, window);
    std::unique_ptr<xcb_get_window_attributes_reply_t, decltype(&std::free)> reply(
        xcb_get_window_attributes_reply(connection, cookie, nullptr), &std::free);
    return reply && reply->map_state == XCB_MAP_STATE_VIEWABLE;
}

// The shown top-level window titled "Tavrel", or none.
xcb_window_t findTavrelWindow(xcb_connection_t *connection)
{
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    const auto cookie = xcb_query_tree(connection, screen->root);
    std::unique_ptr<xcb_query_tree_reply_t, decltype(&std::free)> tree(xcb_query_tree_reply(connection, cookie, nullptr), &std::free);
    if (!tree)
        return XCB_WINDOW_NONE;
    const xcb_window_t *children = xcb_query_tree_children(tree.get());
    for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
        if (windowName(connection, children[i]) == "Tavrel" && isViewable(connection, children[i]))
            return children[i];
    }
    return XCB_WINDOW_NONE;
}

QSize windowSize(xcb_connection_t *connection, xcb_window_t window)
{
    const auto cookie = xcb_get_geometry(connection, window);
    std::unique_ptr<xcb_get_geometry_reply_t, decltype(&std::free)> reply(xcb_get_geometry_reply(connection, cookie, nullptr), &std::free);
    return reply ? QSize(reply->width, reply->height) : QSize();
}

// What a window manager sends when the user clicks the close button.
void askToClose(xcb_connection_t *connection, xcb_window_t window)
{
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = atom(connection, "WM_PROTOCOLS");
    event.data.data32[0] = atom(connection, "WM_DELETE_WINDOW");
    event.data.data32[1] = XCB_CURRENT_TIME;
    xcb_send_event(connection, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char *>(&event));
    xcb_flush(connection);
}

// The key code that types keysym on this server's keyboard, or 0.
xcb_keycode_t keycodeOf(xcb_connection_t *connection, xcb_keysym_t keysym)
{
    const xcb_setup_t *setup = xcb_get_setup(connection);
    const int count = setup->max_keycode - setup->min_keycode + 1;
    const auto cookie = xcb_get_keyboard_mapping(connection, setup->min_keycode, uint8_t(count));
    std::unique_ptr<xcb_get_keyboard_mapping_reply_t, decltype(&std::free)> reply(
        xcb_get_keyboard_mapping_reply(connection, cookie, nullptr), &std::free);
    if (!reply)
        return 0;
    const xcb_keysym_t *syms = xcb_get_keyboard_mapping_keysyms(reply.get());
    for (int i = 0; i < count * reply->keysyms_per_keycode; ++i)
        if (syms[i] == keysym)
            return xcb_keycode_t(setup->min_keycode + i / reply->keysyms_per_keycode);
    return 0;
}

// Ctrl+Q typed into the window, which gets the keyboard's focus.
void typeCtrlQ(xcb_connection_t *connection, xcb_window_t window)
{
    xcb_set_input_focus(connection, XCB_INPUT_FOCUS_POINTER_ROOT, window, XCB_CURRENT_TIME);
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    for (uint8_t type : {uint8_t(XCB_KEY_PRESS), uint8_t(XCB_KEY_RELEASE)}) {
        xcb_key_press_event_t event{};
        event.response_type = type;
        event.detail = keycodeOf(connection, 'q');
        event.root = screen->root;
        event.event = window;
        event.child = XCB_WINDOW_NONE;
        event.same_screen = 1;
        event.state = XCB_MOD_MASK_CONTROL;
        event.time = XCB_CURRENT_TIME;
        const uint32_t mask = type == XCB_KEY_PRESS ? XCB_EVENT_MASK_KEY_PRESS : XCB_EVENT_MASK_KEY_RELEASE;
        xcb_send_event(connection, 0, window, mask, reinterpret_cast<const char *>(&event));
    }
    xcb_flush(connection);
}

} // namespace

class TestWindowCloseProcess : public QObject {
    Q_OBJECT

    QProcess m_xserver;
    QString m_display;

private slots:
    void initTestCase()
    {
        const QString xvfb = QStandardPaths::findExecutable("Xvfb");
        if (xvfb.isEmpty())
            QSKIP("Xvfb is not installed (scripts/install-deps.sh installs it)");
        // -displayfd picks a free display and writes its number to stdout.
        m_xserver.start(xvfb, {"-displayfd", "1", "-screen", "0", "1600x1000x24", "-nolisten", "tcp"});
        QVERIFY(m_xserver.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(m_xserver.canReadLine(), testing::kWaitMs);
        m_display = ":" + QString::fromLatin1(m_xserver.readLine()).trimmed();
    }

    void cleanupTestCase()
    {
        if (m_xserver.state() != QProcess::NotRunning) {
            m_xserver.terminate();
            m_xserver.waitForFinished(5000);
        }
    }

    // The user closes the only window: by its button (as the window manager
    // sends it) or with Ctrl+Q. The window has the frame of its description
    // where the screen has room for it; at scale 2 the 1600x1000 screen is
    // 800x500, and the window fits it.
    void closingTheOnlyWindowEndsTheProgramWithZero_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QByteArray>("scale");
        QTest::addColumn<QSize>("size");
        QTest::newRow("window manager's close") << "close" << QByteArray() << QSize(1280, 800);
        QTest::newRow("Ctrl+Q") << "ctrlQ" << QByteArray() << QSize(1280, 800);
        QTest::newRow("scale 2: fits the screen") << "close" << QByteArray("2") << QSize(1600, 1000);
    }
    void closingTheOnlyWindowEndsTheProgramWithZero()
    {
        QFETCH(QString, how);
        QFETCH(QByteArray, scale);
        QFETCH(QSize, size);
        QTemporaryDir home;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DISPLAY", m_display);
        env.insert("QT_QPA_PLATFORM", "xcb");
        env.insert("TMPDIR", home.path());
        env.insert("HOME", home.path());
        env.insert("XDG_CONFIG_HOME", home.path() + "/config");
        env.insert("XDG_DATA_HOME", home.path() + "/data");
        env.insert("XDG_CACHE_HOME", home.path() + "/cache");
        env.remove("DBUS_SESSION_BUS_ADDRESS");
        env.remove("QT_SCALE_FACTOR");
        if (!scale.isEmpty())
            env.insert("QT_SCALE_FACTOR", QString::fromLatin1(scale));
        // Closed during its start, the program ends with the start's
        // coroutines still waiting; what they hold ends with the process and
        // is no leak of the running program.
        if (env.contains("ASAN_OPTIONS"))
            env.insert("ASAN_OPTIONS", env.value("ASAN_OPTIONS") + ":detect_leaks=0");
        QProcess tavrel;
        tavrel.setProcessEnvironment(env);
        tavrel.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        tavrel.start(TAVREL_EXECUTABLE, {});
        QVERIFY(tavrel.waitForStarted());

        xcb_connection_t *connection = xcb_connect(m_display.toLatin1().constData(), nullptr);
        QVERIFY(connection && !xcb_connection_has_error(connection));
        auto disconnect = qScopeGuard([connection] { xcb_disconnect(connection); });

        xcb_window_t window = XCB_WINDOW_NONE;
        QTRY_VERIFY_WITH_TIMEOUT((window = findTavrelWindow(connection)) != XCB_WINDOW_NONE, testing::kWaitMs);
        // The window has the frame of its description (or the screen's), with App inside.
        QCOMPARE(windowSize(connection, window), size);
        QTest::qWait(500); // it stays open on its own
        QCOMPARE(tavrel.state(), QProcess::Running);

        if (how == QLatin1String("ctrlQ")) {
            // Typed again until the program, which takes the focus in its
            // own time, has seen it.
            QElapsedTimer typing;
            typing.start();
            do
                typeCtrlQ(connection, window);
            while (!tavrel.waitForFinished(500) && typing.elapsed() < testing::kWaitMs);
        } else {
            askToClose(connection, window);
        }
        QVERIFY(tavrel.state() == QProcess::NotRunning || tavrel.waitForFinished(testing::kWaitMs));
        QCOMPARE(tavrel.exitStatus(), QProcess::NormalExit);
        QCOMPARE(tavrel.exitCode(), 0);
    }
};

QTEST_GUILESS_MAIN(TestWindowCloseProcess)
#include "test_window_close_process.moc"
