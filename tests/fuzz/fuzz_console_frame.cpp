// Text frames of the game-server console as the socket hands them over:
// parsed into events, then handled by the console screen.

#include "fuzz_support.h"

#include "api/reply.h"
#include "screens/dashboard/gameserver/components/console_channel.h"
#include "screens/dashboard/gameserver/game_server_console_screen.h"
#include "widget/terminal_emulator.h"

#include <QPointer>
#include <QStringList>

#include <string>

namespace {

GameServerConsoleScreen &screen()
{
    fuzz::ensureApplication();
    // One screen per process, never shown, with no channel: it takes the
    // events it is handed directly.
    static QPointer<GameServerConsoleScreen> s;
    if (!s)
        s = new GameServerConsoleScreen;
    return *s;
}

struct Snapshot {
    int lineCount = 0;
    qint64 dropped = 0;
    QPoint cursor;
    QStringList rows;

    bool operator==(const Snapshot &) const = default;
};

Snapshot snapshot(const TerminalEmulator &t)
{
    Snapshot s{t.lineCount(), t.droppedLines(), t.cursor(), {}};
    for (int row = 0; row < t.rows(); ++row)
        s.rows << t.text(t.scrollbackCount() + row);
    return s;
}

bool printableAscii(const std::string &text)
{
    for (const char c : text) {
        if (c < 0x20 || c > 0x7E)
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    GameServerConsoleScreen &console = screen();
    // The socket delivers text frames already decoded from UTF-8.
    const QString text = QString::fromUtf8(fuzz::bytes(data, size));
    const std::optional<ConsoleChannel::Event> event = ConsoleChannel::parseFrame(text);
    if (!event)
        return 0;
    fuzz::check(event->args.is_array(), "args are a list");

    // Written the way the client writes its own frames, it reads back the same:
    // names and texts stay exactly as they were.
    const QString written = ConsoleChannel::frame(event->name, event->args);
    const std::optional<ConsoleChannel::Event> again = ConsoleChannel::parseFrame(written);
    fuzz::check(again && again->name == event->name && again->args == event->args, "frame round trip", written);

    TerminalEmulator &terminal = *console.terminal();
    terminal.write(QByteArray("\x1b" "c")); // a clean screen, cursor home, default modes
    const Snapshot before = snapshot(terminal);
    console._onMessage(event->name, event->args);
    const Snapshot after = snapshot(terminal);

    const bool output = event->name == QLatin1String("console output") && !event->args.empty();
    if (!output) {
        // Unknown events, and the rest while nobody is connected, leave the screen as it was.
        fuzz::check(after == before, "ignored event changed the terminal", event->name);
        fuzz::check(!console.isAuthenticated(), "signed in without a connection");
        return 0;
    }

    // One line of plain text, or a whole number, shows as it came, on its own line.
    const api::Json &first = event->args.front();
    std::string expected;
    if (first.is_string() && printableAscii(first.get<std::string>()))
        expected = first.get<std::string>();
    else if (first.is_number_integer())
        expected = first.dump();
    else
        return 0;
    if (int(expected.size()) >= terminal.columns())
        return 0;
    fuzz::check(after.cursor == QPoint(0, 1), "cursor on the next line", event->name);
    QString shown = api::toQString(expected);
    while (shown.endsWith(QLatin1Char(' ')))
        shown.chop(1);
    fuzz::check(after.rows.value(0) == shown, "output shown as text", after.rows.value(0));
    return 0;
}
