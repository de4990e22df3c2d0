#pragma once
// The live console of the current game server: a terminal view fed by the
// console channel, the command row, the power buttons and the EULA button.

#include "screens/dashboard/gameserver/components/console_channel.h"
#include "ui/page.h"

#include <QCoroTask>
#include <QPointer>

#include <nlohmann/json.hpp>

class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QToolButton;
class TerminalEmulator;
class TerminalView;

class GameServerConsoleScreen : public ui::Page {
    Q_OBJECT
public:
    explicit GameServerConsoleScreen(QWidget *parent = nullptr);
    ~GameServerConsoleScreen() override;

    QCoro::Task<void> _connect();
    // cutFrame: not 0 when only the start of a frame this long was read.
    void _onMessage(const QString &event, const nlohmann::ordered_json &args, qsizetype cutFrame = 0);
    void _sendCommand();
    QCoro::Task<void> _power(QString action);
    QCoro::Task<void> _acceptEula();
    // Closes the current channel (if any), then connects anew.
    void refresh();

    // The EULA must be accepted: a Minecraft server without an acceptance.
    static bool eulaNeeded(const nlohmann::ordered_json &data);
    // The commands in the input: each non-empty line, trimmed, in order.
    static QStringList commandsOf(const QString &input);
    // The text with its control characters as visible marks.
    static QString visibleText(const QString &text);

    TerminalEmulator *terminal() const { return m_terminal; }
    ConsoleChannel *channel() const { return m_channel; }
    bool isAuthenticated() const { return m_authenticated; }

private:
    void setChannel(ConsoleChannel *channel);
    void closeChannel();
    void writeLine(const char *colour, const QString &text);
    void rebuild();

    TerminalEmulator *m_terminal;
    TerminalView *m_view;
    QStackedWidget *m_stack;
    QLineEdit *m_input;
    QToolButton *m_send;
    QList<QPushButton *> m_powerButtons;
    QPushButton *m_eula;
    QPointer<ConsoleChannel> m_channel;
    quint64 m_generation = 0;
    bool m_wasOpen = false;
    bool m_loading = true;
    bool m_failed = false;
    bool m_authenticated = false;
    bool m_busy = false;
    bool m_eulaNeeded = false;
};
