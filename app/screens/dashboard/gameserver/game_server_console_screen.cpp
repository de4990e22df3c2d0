/*
 * Shows a game server's live console: a stack of loading, failed and connected pages, a terminal
 * fed from a ConsoleChannel, a command input, and power and EULA buttons. _connect fetches the
 * console URL and token, opens a new channel and sends auth; m_generation and a QPointer drop the
 * result of a connect that was superseded or whose screen closed. After "auth success" the screen
 * asks for logs and stats and enables input. rebuild maps the state flags onto the widgets, and
 * closeChannel ends the channel when the screen leaves the navigator stack or is destroyed.
 */
#include "screens/dashboard/gameserver/game_server_console_screen.h"

#include "api/reply.h"
#include "main.h"
#include "models/product_type.h"
#include "screens/dashboard/gameserver/components/console_channel.h"
#include "screens/screen_cycle.h"
#include "tavrel.h"
#include "theme/app_theme.h"
#include "theme/icons.h"
#include "ui/flat_app_bar.h"
#include "ui/flow_layout.h"
#include "ui/input_field.h"
#include "ui/navigator.h"
#include "ui/overlays.h"
#include "ui/spinner.h"
#include "widget/terminal_emulator.h"
#include "widget/terminal_view.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QByteArray colouredLine(const char *colour, const QString &text)
{
    // The text goes between an SGR colour start and a reset, with CR LF on both sides, so it
    // stands on its own line and does not colour later output.
    return QByteArrayLiteral("\r\n\x1b[") + colour + "m" + text.toUtf8() + QByteArrayLiteral("\x1b[0m\r\n");
}

// Output lines end in a bare LF; the terminal needs CR LF to start the next
// line at its first column (what a tty's output processing does).
QByteArray withCarriageReturns(const QString &text)
{
    const QByteArray in = text.toUtf8();
    QByteArray out;
    out.reserve(in.size() + in.size() / 16 + 2);
    qsizetype from = 0;
    for (qsizetype nl = in.indexOf('\n'); nl >= 0; nl = in.indexOf('\n', nl + 1)) {
        // Only an LF not already preceded by CR gets one: "a\nb\r\nc" becomes "a\r\nb\r\nc".
        if (nl == 0 || in.at(nl - 1) != '\r') {
            out.append(in.constData() + from, nl - from);
            out += '\r';
            // from moves to the LF itself, so the next copy starts with it, right after the
            // inserted CR.
            from = nl;
        }
    }
    out.append(in.constData() + from, in.size() - from);
    return out;
}

} // namespace

GameServerConsoleScreen::GameServerConsoleScreen(QWidget *parent)
    : ui::Page(Options{.title = QStringLiteral("Konsole"), .maxWidth = 0, .scrolls = false, .margins = QMargins(16, 16, 16, 16)},
               parent)
{
    setObjectName(QStringLiteral("gameServerConsoleScreen"));

    auto *refreshButton = new QToolButton;
    refreshButton->setObjectName(QStringLiteral("consoleRefresh"));
    refreshButton->setIcon(icons::icon(QStringLiteral("refresh"), Qt::white, 24));
    refreshButton->setIconSize(QSize(24, 24));
    refreshButton->setAutoRaise(true);
    refreshButton->setToolTip(QStringLiteral("Neu verbinden"));
    refreshButton->setAccessibleName(QStringLiteral("Neu verbinden"));
    // The refresh button joins the title bar only if the page has one with a layout.
    if (titleBar() && titleBar()->layout())
        titleBar()->layout()->addWidget(refreshButton);
    connect(refreshButton, &QToolButton::clicked, this, [this] { refresh(); });

    // The terminal, 24 rows by 80 columns, is made once and kept across reconnects, so old output
    // stays above new output.
    m_terminal = new TerminalEmulator(24, 80, this);

    // The page order matters: rebuild selects 0 for loading, 1 for failed and 2 for connected.
    m_stack = new QStackedWidget;
    content()->addWidget(m_stack, 1);

    // Loading
    auto *loading = new QWidget;
    auto *loadingCol = new QVBoxLayout(loading);
    loadingCol->addStretch();
    loadingCol->addWidget(new ui::Spinner(36), 0, Qt::AlignCenter);
    loadingCol->addStretch();
    m_stack->addWidget(loading);

    // Failed
    auto *failed = new QWidget;
    auto *failedCol = new QVBoxLayout(failed);
    failedCol->addStretch();
    auto *failedText = new QLabel(QStringLiteral("Die Konsole konnte nicht geladen werden."));
    failedText->setObjectName(QStringLiteral("consoleFailed"));
    failedText->setAlignment(Qt::AlignCenter);
    failedText->setWordWrap(true);
    failedCol->addWidget(failedText);
    failedCol->addSpacing(16);
    auto *retry = new QPushButton(QStringLiteral("Erneut versuchen"));
    retry->setObjectName(QStringLiteral("consoleRetry"));
    failedCol->addWidget(retry, 0, Qt::AlignCenter);
    failedCol->addStretch();
    m_stack->addWidget(failed);
    // Retry runs _connect directly; any existing channel is closed when setChannel installs the
    // new one.
    connect(retry, &QPushButton::clicked, this, [this] { _connect(); });

    // Connected
    auto *connected = new QWidget;
    auto *col = new QVBoxLayout(connected);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(12);
    auto *box = new QFrame;
    box->setObjectName(QStringLiteral("terminalBox"));
    box->setStyleSheet(QStringLiteral("#terminalBox { background: #1E1E1E; border-radius: 18px; }"));
    auto *boxCol = new QVBoxLayout(box);
    boxCol->setContentsMargins(14, 12, 8, 12);
    m_view = new TerminalView(m_terminal);
    m_view->setStyleSheet(QStringLiteral("background: transparent;"));
    boxCol->addWidget(m_view);
    col->addWidget(box, 1);

    auto *commandRow = new QHBoxLayout;
    commandRow->setSpacing(8);
    auto *input = new ui::InputField;
    // A pasted line is a command of its own (see commandsOf).
    input->setKeepsLineBreaks(true);
    m_input = input;
    m_input->setObjectName(QStringLiteral("consoleInput"));
    m_input->setPlaceholderText(QStringLiteral("Befehl eingeben..."));
    commandRow->addWidget(m_input, 1);
    m_send = new QToolButton;
    m_send->setObjectName(QStringLiteral("consoleSend"));
    m_send->setIcon(icons::icon(QStringLiteral("send"), theme::kAccent, 24));
    m_send->setIconSize(QSize(24, 24));
    m_send->setAutoRaise(true);
    m_send->setToolTip(QStringLiteral("Senden"));
    m_send->setAccessibleName(QStringLiteral("Senden"));
    commandRow->addWidget(m_send);
    col->addLayout(commandRow);
    // Enter and the send button share _sendCommand, which does nothing until authentication has
    // succeeded.
    connect(m_input, &QLineEdit::returnPressed, this, &GameServerConsoleScreen::_sendCommand);
    connect(m_send, &QToolButton::clicked, this, &GameServerConsoleScreen::_sendCommand);

    // One centred line while it fits, wrapping when the window is narrow.
    auto *buttonsBox = new QWidget;
    buttonsBox->setObjectName(QStringLiteral("consoleButtons"));
    auto *buttons = new ui::FlowLayout(buttonsBox, 8, 8);
    buttons->setContentsMargins(0, 0, 0, 0);
    const struct {
        const char *label;
        const char *action;
        const char *name;
    } powers[] = {{"Start", "start", "consoleStart"},
                  {"Restart", "restart", "consoleRestart"},
                  {"Stop", "stop", "consoleStop"},
                  {"Kill", "kill", "consoleKill"}};
    for (const auto &power : powers) {
        auto *b = new QPushButton(QString::fromLatin1(power.label));
        b->setObjectName(QLatin1String(power.name));
        b->setProperty("kind", QStringLiteral("outlined"));
        // Only the kill button gets the red text colour.
        if (QByteArrayView(power.action) == "kill")
            b->setStyleSheet(QStringLiteral("QPushButton { color: %1; }").arg(theme::css(theme::kRed)));
        const QString action = QString::fromLatin1(power.action);
        // The action string is copied into each lambda, so each button sends its own action.
        connect(b, &QPushButton::clicked, this, [this, action] { _power(action); });
        buttons->addWidget(b);
        m_powerButtons << b;
    }
    m_eula = new QPushButton(QStringLiteral("EULA akzeptieren"));
    m_eula->setObjectName(QStringLiteral("consoleEula"));
    m_eula->setProperty("kind", QStringLiteral("outlined"));
    m_eula->setStyleSheet(QStringLiteral("QPushButton { color: %1; }").arg(theme::css(theme::kAmber)));
    connect(m_eula, &QPushButton::clicked, this, [this] { _acceptEula(); });
    buttons->addWidget(m_eula);
    col->addWidget(buttonsBox, 0, Qt::AlignHCenter);
    m_stack->addWidget(connected);

    // Leaving the stack ends the live channel at once, not at deletion.
    connect(&ui::Navigator::instance(), &ui::Navigator::currentChanged, this, [this] {
        // This runs on every navigator change: m_wasOpen records that the screen has been shown,
        // so the channel is closed only when the screen leaves, not while it is still being
        // pushed.
        if (isOpen()) {
            m_wasOpen = true;
        } else if (m_wasOpen) {
            closeChannel();
            // Any half-typed command is cleared together with the channel.
            m_input->clear();
        }
    });
    rebuild();
    // Once the navigator shows the screen.
    QTimer::singleShot(0, this, [this] { _connect(); });
}

GameServerConsoleScreen::~GameServerConsoleScreen()
{
    closeChannel();
}

bool GameServerConsoleScreen::eulaNeeded(const nlohmann::ordered_json &data)
{
    const QString egg = api::textOf(data, "egg").toLower();
    bool accepted = false;
    if (data.is_object()) {
        const auto it = data.find("eula_accepted_at");
        // The key counts as accepted when it is present and is neither null nor false, so a
        // timestamp string or true both pass. For example, egg "Minecraft" without the key needs
        // the EULA, and any other egg never does.
        accepted = it != data.end() && !it->is_null() && !(it->is_boolean() && !it->get<bool>());
    }
    return egg == QLatin1String("minecraft") && !accepted;
}

void GameServerConsoleScreen::rebuild()
{
    // Loading wins over failed: m_loading false with m_failed true shows page 1.
    m_stack->setCurrentIndex(m_loading ? 0 : m_failed ? 1 : 2);
    // Input and send follow authentication, while the power and EULA buttons follow m_busy, which
    // both writes set, so neither can start while the other runs.
    m_input->setEnabled(m_authenticated);
    m_send->setEnabled(m_authenticated);
    for (QPushButton *b : m_powerButtons)
        b->setEnabled(!m_busy);
    m_eula->setVisible(m_eulaNeeded);
    m_eula->setEnabled(!m_busy);
}

void GameServerConsoleScreen::writeLine(const char *colour, const QString &text)
{
    m_terminal->write(colouredLine(colour, text));
}

void GameServerConsoleScreen::setChannel(ConsoleChannel *channel)
{
    // The old channel is closed first, writing its end line if it was still live, so only one
    // channel feeds the screen.
    closeChannel();
    m_channel = channel;
    connect(channel, &ConsoleChannel::eventReceived, this, &GameServerConsoleScreen::_onMessage);
    // Failure and end are written to the terminal as coloured lines; the page state is not
    // changed.
    connect(channel, &ConsoleChannel::failed, this, [this] { writeLine("31", QStringLiteral("Verbindungsfehler.")); });
    connect(channel, &ConsoleChannel::ended, this, [this] { writeLine("33", QStringLiteral("Verbindung geschlossen.")); });
}

void GameServerConsoleScreen::closeChannel()
{
    ConsoleChannel *old = m_channel;
    m_channel = nullptr;
    if (!old)
        return;
    // Its signals go first, so a late frame of the old socket can never
    // double the output; the end line is written here instead.
    old->disconnect(this);
    // A channel that has already ended printed its end line through the ended signal, so it is not
    // printed twice.
    const bool wasLive = !old->hasEnded();
    old->close();
    old->deleteLater();
    if (wasLive)
        writeLine("33", QStringLiteral("Verbindung geschlossen."));
}

void GameServerConsoleScreen::refresh()
{
    closeChannel();
    _connect();
}

QCoro::Task<void> GameServerConsoleScreen::_connect()
{
    QPointer<GameServerConsoleScreen> self(this);
    // Each call takes a new generation, and only the newest one may apply its reply.
    const quint64 generation = ++m_generation;
    m_loading = true;
    m_failed = false;
    m_authenticated = false;
    rebuild();

    // The controller is held weakly across the await; without one, reply stays empty and the
    // failed page is shown.
    QPointer<Tavrel> t(::tavrel);
    const QString productId = t ? t->productId.value() : QString();
    // Not in a conditional expression: GCC 12 mishandles co_await there for class types.
    std::optional<nlohmann::ordered_json> reply;
    if (t)
        reply = co_await t->getGameServerConsole(productId);
    // Closed meanwhile, or a newer connect took over: this result is dropped.
    if (!self || !isOpen() || generation != m_generation)
        co_return;

    const nlohmann::ordered_json data = reply.value_or(nlohmann::ordered_json());
    m_eulaNeeded = eulaNeeded(data);
    nlohmann::ordered_json url;
    nlohmann::ordered_json token;
    if (data.is_object()) {
        url = data.value("url", nlohmann::ordered_json());
        token = data.value("token", nlohmann::ordered_json());
    }
    // A missing url or token, including an empty reply, shows the failed page.
    if (url.is_null() || token.is_null()) {
        m_failed = true;
    } else {
        // The channel is installed before open, so its failed and ended signals already reach the
        // terminal.
        auto *channel = new ConsoleChannel(this);
        setChannel(channel);
        if (!url.is_string() || !channel->open(api::toQString(url.get<std::string>()))) {
            m_failed = true;
            // close marks the channel ended, so a later closeChannel writes no end line for it.
            channel->close();
        } else {
            // The auth frame is queued and goes out once the socket connects; the token is sent
            // exactly as the reply gave it.
            channel->send(QStringLiteral("auth"), nlohmann::ordered_json::array({token}));
        }
    }
    m_loading = false;
    rebuild();
}

void GameServerConsoleScreen::_onMessage(const QString &event, const nlohmann::ordered_json &args, qsizetype cutFrame)
{
    // Events from any channel other than the current one are dropped.
    if (sender() != m_channel)
        return;
    if (event == QLatin1String("auth success")) {
        // A success that arrives after the screen has left is ignored.
        if (!isOpen())
            return;
        m_authenticated = true;
        rebuild();
        if (m_channel) {
            // Both requests carry a single null argument.
            m_channel->send(QStringLiteral("send logs"), nlohmann::ordered_json::array({nullptr}));
            m_channel->send(QStringLiteral("send stats"), nlohmann::ordered_json::array({nullptr}));
        }
    } else if (event == QLatin1String("console output")) {
        if (args.empty())
            return;
        // Only the first argument is written, followed by CR LF to end the line.
        m_terminal->write(withCarriageReturns(api::textOf(args.at(0))) + QByteArrayLiteral("\r\n"));
        // For example, cutFrame 100000 produces a note reading "100.000" and "65.536", in German
        // digit grouping.
        if (cutFrame > 0) {
            const QLocale german(QLocale::German, QLocale::Germany);
            const QString note = QStringLiteral("[Ausgabe gekürzt: Die Nachricht hat %1 Zeichen, angezeigt sind die ersten %2.]")
                                     .arg(german.toString(qlonglong(cutFrame)),
                                          german.toString(qlonglong(ConsoleChannel::kMaxFrameLength)));
            m_terminal->write(QByteArrayLiteral("\x1b[0;33m") + note.toUtf8() + QByteArrayLiteral("\x1b[0m\r\n"));
        }
    }
}

QStringList GameServerConsoleScreen::commandsOf(const QString &input)
{
    // A pasted text keeps its line breaks in the input (shown as blanks):
    // each line is a command of its own, so none runs without its echo.
    static const QRegularExpression breaks(QStringLiteral("\r\n|[\r\n\u2028\u2029]"));
    QStringList commands;
    for (const QString &line : input.split(breaks)) {
        const QString command = line.trimmed();
        if (!command.isEmpty())
            commands << command;
    }
    return commands;
}

QString GameServerConsoleScreen::visibleText(const QString &text)
{
    // Controls in a command are shown as marks: the echo must not colour,
    // move or ring anything.
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        // C0 controls map into the Unicode control pictures block (0x1B becomes U+241B), DEL
        // becomes U+2421, and C1 controls become the replacement character.
        if (u < 0x20)
            out += QChar(char16_t(0x2400 + u));
        else if (u == 0x7F)
            out += QChar(char16_t(0x2421));
        else if (u >= 0x80 && u <= 0x9F)
            out += QChar(QChar::ReplacementCharacter);
        else
            out += c;
    }
    return out;
}

void GameServerConsoleScreen::_sendCommand()
{
    if (!m_authenticated)
        return;
    const QStringList commands = commandsOf(m_input->text());
    if (commands.isEmpty())
        return;
    // Commands are sent and echoed one by one, so the echo lines follow the order of sending.
    for (const QString &command : commands) {
        // Without a channel the command is still echoed but not sent.
        if (m_channel)
            m_channel->send(QStringLiteral("send command"), nlohmann::ordered_json::array({api::toStd(command)}));
        writeLine("36", QStringLiteral("> ") + visibleText(command));
    }
    m_view->scrollToBottom();
    // The input is cleared only when there was something to send; an input holding only blanks
    // stays as typed.
    m_input->clear();
}

namespace {

// A power action and, after it succeeded, the product's data again at once,
// but only while it is still the current product.
QCoro::Task<bool> powerThenReload(Tavrel *controller, QString productId, QString action)
{
    const QPointer<Tavrel> t(controller);
    const bool ok = co_await t->gameServerPower(productId, action);
    // The product may have changed during the power call, so the data is reloaded only for the
    // same productId. The reload's result is not checked, and the task returns the power result
    // alone.
    if (ok && t && t->productId.value() == productId)
        co_await t->getProductData(productId, product_type::name(t->productType.value()));
    co_return ok;
}

} // namespace

QCoro::Task<void> GameServerConsoleScreen::_power(QString action)
{
    auto powering = screens::write(
        this, busy([this](bool on) {
            m_busy = on;
            rebuild();
        }),
        [action](Tavrel &t) { return powerThenReload(&t, t.productId.value(), action); },
        QStringLiteral("Aktion konnte nicht ausgeführt werden."), screens::ErrorText::none);
    co_await powering;
}

QCoro::Task<void> GameServerConsoleScreen::_acceptEula()
{
    auto accepting = screens::write(
        this, busy([this](bool on) {
            m_busy = on;
            rebuild();
        }),
        [](Tavrel &t) { return t.acceptGameServerEula(t.productId.value()); },
        QStringLiteral("EULA konnte nicht akzeptiert werden."));
    const auto accepted = co_await accepting;
    // A failed write shows no success alert.
    if (!accepted.ok())
        co_return;
    ui::showAlert(ui::AlertOptions{.type = ui::AlertType::Success,
                                   .title = QStringLiteral("EULA akzeptiert"),
                                   .text = QStringLiteral("Der Server wird neu gestartet.")});
}
