/*
 * Shows where the account is signed in on a three-page stack: a spinner while loading, a retry
 * page after a failure, and a pull-to-refresh list. _load() reads app sessions, web sessions and
 * login history in one request, turns the JSON into plain structs and a row model, and fillLists()
 * then rebuilds the session cards from scratch. Each load takes a sequence number, and only the
 * newest may apply its result. Single sign-outs call the controller directly, group sign-outs
 * first pass a confirmation alert, and every successful sign-out ends in a fresh _load().
 */
#include "screens/dashboard/account/security_screen.h"

#include "api/reply.h"
#include "constants.h"
#include "main.h"
#include "screens/screen_cycle.h"
#include "tavrel.h"
#include "theme/app_theme.h"
#include "theme/icons.h"
#include "ui/elided_label.h"
#include "ui/list_view.h"
#include "ui/max_content_width.h"
#include "ui/money.h"
#include "ui/overlays.h"
#include "ui/plain_text.h"
#include "ui/row_model.h"
#include "ui/spinner.h"
#include "widget/icon_badge.h"
#include "widget/tap_area.h"

#include <QAbstractItemDelegate>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

using Json = nlohmann::ordered_json;

namespace {

// These indices must follow the order in which the constructor adds the pages to m_pages: spinner,
// failure, list.
enum PageIndex { LoadingPage, FailedPage, ListPage };

// A member as text; none when absent or null.
std::optional<QString> member(const Json &object, const char *key)
{
    const Json *value = api::fieldOf(object, key);
    if (!value)
        return std::nullopt;
    return api::shownTextOf(*value);
}

// The entries of a list member; none when missing or not a list.
QList<Json> entries(const Json &data, const char *key)
{
    // A payload that is not an object, or a member that is missing or not an array, gives an empty
    // list, so callers iterate without further checks; the entries are copied out of the document.
    QList<Json> out;
    if (!data.is_object())
        return out;
    auto it = data.find(key);
    if (it == data.end() || !it->is_array())
        return out;
    for (const Json &entry : *it)
        out << entry;
    return out;
}

QLabel *heading(const QString &text)
{
    auto *l = new QLabel(text);
    l->setFont(theme::font(theme::kBodyFamily, 700, 16));
    return l;
}

QLabel *note(const QString &text, const char *name = nullptr)
{
    auto *l = new QLabel(text);
    if (name)
        l->setObjectName(QLatin1String(name));
    l->setFont(theme::font(theme::kBodyFamily, 400, 12));
    l->setStyleSheet(QStringLiteral("color: %1;").arg(theme::css(theme::white(0.54))));
    l->setWordWrap(true);
    return l;
}

QLabel *emptyMessage(const QString &text, const char *name)
{
    auto *l = new QLabel(text);
    l->setObjectName(QLatin1String(name));
    l->setProperty("muted", true);
    l->setWordWrap(true);
    return l;
}

// Tooltip and accessible name share one text, as the button shows only its icon.
QToolButton *signOutButton(const QString &tip, const char *name)
{
    auto *b = new QToolButton;
    b->setObjectName(QLatin1String(name));
    b->setIcon(icons::icon(QStringLiteral("logout"), theme::kRed, 20));
    b->setIconSize(QSize(20, 20));
    b->setToolTip(tip);
    b->setAccessibleName(tip);
    b->setAutoRaise(true);
    b->setCursor(Qt::PointingHandCursor);
    b->setFocusPolicy(Qt::StrongFocus);
    b->setStyleSheet(QStringLiteral("QToolButton { border: none; border-radius: 18px; padding: 8px; }"
                                    "QToolButton:hover { background: %1; }"
                                    "QToolButton:focus { background: %2; }")
                         .arg(theme::css(theme::white(0.06)), theme::css(theme::withOpacity(theme::kRed, 0.2))));
    return b;
}

QPushButton *groupButton(const QString &text, const char *name)
{
    auto *b = new QPushButton(text);
    b->setObjectName(QLatin1String(name));
    b->setProperty("kind", "outlined");
    b->setAutoDefault(false);
    b->setMinimumHeight(44);
    const QString red = theme::css(theme::kRed);
    b->setStyleSheet(QStringLiteral("QPushButton { color: %1; border-color: %1; }").arg(red));
    return b;
}

// A session card: badge, title (and its note), the line below, and the
// sign-out button when given.
TapArea *sessionCard(const QString &icon, const QString &title, const QString &titleNote, const QString &below,
                     bool highlighted, QToolButton *signOut)
{
    auto *card = new TapArea;
    card->setObjectName(QStringLiteral("sessionCard"));
    // The card itself does nothing on tap; only its sign-out button, when present, acts.
    card->setInteractive(false);
    card->setRadius(18);
    card->setBackground(theme::kSurface);
    if (highlighted)
        card->setBorder(theme::kAccent, 1);
    auto *row = new QHBoxLayout(card);
    row->setContentsMargins(14, 12, 8, 12);
    row->setSpacing(12);
    row->addWidget(new IconBadge(icon, theme::kAccent, 36), 0, Qt::AlignVCenter);
    auto *col = new QVBoxLayout;
    col->setSpacing(2);
    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(6);
    // The title is held to one elided line, so a long user-agent string does not make the card
    // taller.
    auto *name = new ui::ElidedLabel(title, 1);
    name->setObjectName(QStringLiteral("sessionTitle"));
    name->setFont(theme::font(theme::kBodyFamily, 600, 14));
    name->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    titleRow->addWidget(name);
    if (!titleNote.isEmpty()) {
        auto *mark = new QLabel(titleNote);
        mark->setObjectName(QStringLiteral("currentDeviceNote"));
        mark->setFont(theme::font(theme::kBodyFamily, 500, 11));
        mark->setStyleSheet(QStringLiteral("color: %1;").arg(theme::css(theme::kAccent)));
        titleRow->addWidget(mark, 0, Qt::AlignVCenter);
    }
    titleRow->addStretch(1);
    col->addLayout(titleRow);
    col->addWidget(note(ui::oneLineText(below), "sessionDetail"));
    row->addLayout(col, 1);
    if (signOut)
        row->addWidget(signOut, 0, Qt::AlignVCenter);
    card->setAccessibleName(title);
    return card;
}

// Removes every item, spacers from addSpacing included; deleting a card also deletes its sign-out
// button, and with it the button's connection.
void clear(QVBoxLayout *layout)
{
    while (QLayoutItem *item = layout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
}

// Paints each history row itself: a 20 px icon centred vertically, then the row's historyText
// elided to the width left after a 32 px indent.
class HistoryDelegate : public QAbstractItemDelegate {
public:
    HistoryDelegate(const ui::RowModel<LoginHistoryEntry> *model, QObject *parent)
        : QAbstractItemDelegate(parent), m_model(model)
    {
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const QRect r = option.rect;
        painter->save();
        icons::paint(*painter, QRectF(r.left(), r.top() + (r.height() - 20) / 2.0, 20, 20), QStringLiteral("history"),
                     theme::white(0.54), 20);
        painter->setFont(theme::font(theme::kBodyFamily, 400, 14));
        painter->setPen(theme::white(0.87));
        const QRect textRect = r.adjusted(32, 0, 0, 0);
        // The text is taken from the model's stored entry by row rather than from the index's
        // display data, which is why the delegate holds the model pointer.
        const QString text = painter->fontMetrics().elidedText(
            ui::oneLineText(SecurityScreen::historyText(m_model->at(index.row()))), Qt::ElideRight, textRect.width());
        painter->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter, text);
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const override
    {
        // Every row is 36 px high; the width follows the view.
        return {option.rect.width(), 36};
    }

private:
    const ui::RowModel<LoginHistoryEntry> *m_model;
};

} // namespace

QString SecurityScreen::historyText(const LoginHistoryEntry &entry)
{
    return entry.ipAddress + QStringLiteral(" \u00B7 ") + formatGermanDate(entry.loggedInAt);
}

SecurityScreen::SecurityScreen(QWidget *parent)
    : ui::Page(Options{.title = QStringLiteral("Sicherheit"), .maxWidth = 0, .scrolls = false, .margins = {}}, parent)
{
    setObjectName(QStringLiteral("securityScreen"));
    m_pages = new QStackedWidget;
    content()->addWidget(m_pages, 1);

    auto *loading = new QWidget;
    auto *lv = new QVBoxLayout(loading);
    auto *spinner = new ui::Spinner;
    spinner->setObjectName(QStringLiteral("securitySpinner"));
    lv->addWidget(spinner, 0, Qt::AlignCenter);
    m_pages->addWidget(loading);

    auto *failed = new QWidget;
    auto *fv = new QVBoxLayout(failed);
    fv->addStretch(1);
    auto *failedText = new QLabel(QStringLiteral("Daten konnten nicht geladen werden."));
    failedText->setObjectName(QStringLiteral("securityFailed"));
    failedText->setAlignment(Qt::AlignHCenter);
    fv->addWidget(failedText);
    fv->addSpacing(16);
    auto *retry = new QPushButton(QStringLiteral("Erneut versuchen"));
    retry->setObjectName(QStringLiteral("retryButton"));
    retry->setAutoDefault(false);
    // The returned task is dropped; the coroutine runs on by itself, and its sequence number keeps
    // it from overwriting a later load.
    connect(retry, &QPushButton::clicked, this, [this] { _load(); });
    fv->addWidget(retry, 0, Qt::AlignHCenter);
    fv->addStretch(1);
    m_pages->addWidget(failed);

    m_area = new ui::RefreshScrollArea;
    m_area->setObjectName(QStringLiteral("securityList"));
    auto *column = new QWidget;
    auto *v = new QVBoxLayout(column);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);

    v->addWidget(heading(QStringLiteral("Aktive App-Sitzungen")));
    v->addSpacing(4);
    v->addWidget(note(QStringLiteral("Geräte, auf denen du mit dieser App angemeldet bist.")));
    v->addSpacing(12);
    m_appList = new QVBoxLayout;
    m_appList->setSpacing(8);
    v->addLayout(m_appList);
    v->addSpacing(28);

    v->addWidget(heading(QStringLiteral("Aktive Web-Sitzungen")));
    v->addSpacing(4);
    v->addWidget(note(QStringLiteral("Anmeldungen im Tavrel-Kundenportal über einen Browser.")));
    v->addSpacing(12);
    m_webList = new QVBoxLayout;
    m_webList->setSpacing(8);
    v->addLayout(m_webList);
    v->addSpacing(28);

    v->addWidget(heading(QStringLiteral("Letzte Anmeldungen")));
    v->addSpacing(12);
    m_historyEmpty = emptyMessage(QStringLiteral("Keine Einträge"), "historyEmpty");
    v->addWidget(m_historyEmpty);
    // The first function keys each row by address and time joined with '|'; the second answers the
    // display and accessibility roles with the same historyText the delegate paints.
    m_history = new ui::RowModel<LoginHistoryEntry>(
        [](const LoginHistoryEntry &e) { return e.ipAddress + QLatin1Char('|') + e.loggedInAt; },
        [](const LoginHistoryEntry &e, int role) -> QVariant {
            return role == Qt::DisplayRole || role == Qt::AccessibleTextRole ? historyText(e) : QVariant();
        },
        this);
    m_historyView = new ui::RowsView;
    m_historyView->setObjectName(QStringLiteral("historyList"));
    m_historyView->setModel(m_history);
    // Parented to the view, the delegate is deleted together with it.
    m_historyView->setDelegate(new HistoryDelegate(m_history, m_historyView));
    v->addWidget(m_historyView);

    auto *inner = new QWidget;
    inner->setObjectName(QStringLiteral("securityColumn"));
    auto *outer = new QVBoxLayout(inner);
    outer->setContentsMargins(16, 16, 16, 16);
    outer->addWidget(new ui::MaxContentWidth(column, theme::kProductColumn));
    outer->addStretch(1);
    m_area->setWidgetResizable(true);
    m_area->setFrameShape(QFrame::NoFrame);
    m_area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_area->setWidget(inner);
    connect(m_area, &ui::RefreshScrollArea::refreshRequested, this, [this] { _load(); });
    m_pages->addWidget(m_area);

    // The first load starts here and switches to the spinner page before its first await.
    _load();
}

void SecurityScreen::showState()
{
    // Loading wins over failure, so during a retry the spinner shows although the previous load
    // failed.
    m_pages->setCurrentIndex(m_loading ? LoadingPage : m_failed ? FailedPage : ListPage);
}

QCoro::Task<void> SecurityScreen::_load()
{
    QPointer<SecurityScreen> self(this);
    // E.g. loads 2 and 3 both running: when load 2's reply arrives after load 3 began, m_loads is
    // 3 and load 2 returns without touching anything.
    const int load = ++m_loads;
    m_loading = true;
    m_failed = false;
    // Any pull-to-refresh indicator ends at once, since the spinner page takes over.
    m_area->setRefreshing(false);
    showState();
    // Without a controller data stays empty, and the load is marked failed below.
    QPointer<Tavrel> t(::tavrel);
    std::optional<Json> data;
    if (t) // (no co_await inside ?:, GCC 12 miscompiles it)
        data = co_await t->getSecuritySessions();
    // Only the newest load is shown: an older reply may still list a
    // session signed out since.
    if (!self || load != m_loads)
        co_return;
    // A missing result is read as an empty object, so the lists come out empty rather than stale;
    // m_failed then routes to the failure page.
    const Json d = data ? *data : Json::object();
    m_webSessions.clear();
    for (const Json &e : entries(d, "sessions")) {
        WebSession s;
        // A missing id becomes an empty string, and fillLists() gives such an entry no sign-out
        // button.
        s.id = member(e, "id").value_or(QString());
        const std::optional<QString> agent = member(e, "user_agent");
        s.hasUserAgent = agent.has_value();
        s.userAgent = agent.value_or(QString());
        s.ipAddress = member(e, "ip_address").value_or(QString());
        m_webSessions << s;
    }
    m_appSessions.clear();
    for (const Json &e : entries(d, "app_sessions")) {
        AppSession s;
        s.id = member(e, "id").value_or(QString());
        const std::optional<QString> name = member(e, "name");
        s.hasName = name.has_value();
        s.name = name.value_or(QString());
        // Only a JSON true marks the current device; a missing key, null or a string such as
        // "true" counts as false.
        s.isCurrentDevice = e.is_object() && e.contains("is_current_device") && e.at("is_current_device").is_boolean()
                            && e.at("is_current_device").get<bool>();
        // last_used_at wins, created_at is the fallback, else empty; with only created_at present
        // that value is shown.
        s.lastUsed = member(e, "last_used_at").value_or(member(e, "created_at").value_or(QString()));
        m_appSessions << s;
    }
    QList<LoginHistoryEntry> history;
    for (const Json &e : entries(d, "login_history"))
        history << LoginHistoryEntry{member(e, "ip_address").value_or(QString()),
                                     member(e, "logged_in_at").value_or(QString())};
    // The history model is replaced before fillLists() runs, because fillLists() reads its row
    // count to pick the message or the view.
    m_history->setRows(history);
    // A load fails only when no data came back; an answer without any lists still shows the list
    // page with its empty messages.
    m_failed = !data;
    m_loading = false;
    fillLists();
    showState();
}

void SecurityScreen::fillLists()
{
    clear(m_appList);
    if (m_appSessions.isEmpty())
        m_appList->addWidget(emptyMessage(QStringLiteral("Keine aktiven App-Sitzungen"), "appSessionsEmpty"));
    for (const AppSession &s : std::as_const(m_appSessions)) {
        QToolButton *signOut = nullptr;
        // The current device has no sign-out here, and neither has an entry without an id.
        if (!s.isCurrentDevice && !s.id.isEmpty()) {
            signOut = signOutButton(QStringLiteral("Gerät abmelden"), "revokeAppSessionButton");
            const QString id = s.id;
            connect(signOut, &QToolButton::clicked, this, [this, id] { _revokeAppSession(id); });
        }
        m_appList->addWidget(sessionCard(QStringLiteral("smartphone"),
                                         s.hasName ? s.name : QStringLiteral("Unbekanntes Gerät"),
                                         s.isCurrentDevice ? QStringLiteral("(dieses Gerät)") : QString(),
                                         formatGermanDate(s.lastUsed), s.isCurrentDevice, signOut));
    }
    // The group button appears only from two app sessions on; with one there is no other device to
    // sign out.
    if (m_appSessions.size() >= 2) {
        QPushButton *others = groupButton(QStringLiteral("Andere Geräte abmelden"), "revokeOtherAppSessionsButton");
        connect(others, &QPushButton::clicked, this, [this] { _revokeOtherAppSessions(); });
        m_appList->addSpacing(4);
        m_appList->addWidget(others);
    }

    clear(m_webList);
    if (m_webSessions.isEmpty())
        m_webList->addWidget(emptyMessage(QStringLiteral("Keine aktiven Web-Sitzungen"), "webSessionsEmpty"));
    for (const WebSession &s : std::as_const(m_webSessions)) {
        QToolButton *signOut = nullptr;
        if (!s.id.isEmpty()) {
            signOut = signOutButton(QStringLiteral("Sitzung abmelden"), "revokeSessionButton");
            const QString id = s.id;
            connect(signOut, &QToolButton::clicked, this, [this, id] { _revokeSession(id); });
        }
        m_webList->addWidget(sessionCard(QStringLiteral("devices"),
                                         s.hasUserAgent ? s.userAgent : QStringLiteral("Unbekanntes Gerät"), QString(),
                                         s.ipAddress, false, signOut));
    }
    // Unlike the app list, a single web session already gets the group button, since this group
    // covers all web sessions.
    if (!m_webSessions.isEmpty()) {
        QPushButton *all = groupButton(QStringLiteral("Alle Web-Sitzungen abmelden"), "revokeAllSessionsButton");
        connect(all, &QPushButton::clicked, this, [this] { _revokeAll(); });
        m_webList->addSpacing(4);
        m_webList->addWidget(all);
    }

    // Exactly one of the empty message and the history view is visible.
    const bool noHistory = m_history->rowCount() == 0;
    m_historyEmpty->setVisible(noHistory);
    m_historyView->setVisible(!noHistory);
}

QCoro::Task<void> SecurityScreen::_revokeSession(QString id)
{
    if (id.isEmpty())
        co_return; // would name the list itself
    // write() runs the call on the controller without a busy indicator and with this failure text;
    // the result's ok() decides whether to reload.
    auto revoking = screens::write(
        this, screens::noBusy(), [id](Tavrel &t) { return t.revokeSession(id); },
        QStringLiteral("Sitzung konnte nicht abgemeldet werden."), screens::ErrorText::none);
    const auto revoked = co_await revoking;
    // Only a successful sign-out reloads; after a failure the list stays as it was.
    if (revoked.ok())
        co_await _load();
}

QCoro::Task<void> SecurityScreen::_revokeAppSession(QString id)
{
    if (id.isEmpty())
        co_return;
    auto revoking = screens::write(
        this, screens::noBusy(), [id](Tavrel &t) { return t.revokeAppSession(id); },
        QStringLiteral("Gerät konnte nicht abgemeldet werden."), screens::ErrorText::none);
    const auto revoked = co_await revoking;
    if (revoked.ok())
        co_await _load();
}

// Both group actions only open the confirmation; the sign-out itself runs in revokeGroup() once
// the user confirms.
QCoro::Task<void> SecurityScreen::_revokeAll()
{
    confirmGroup(Group::allWeb);
    co_return;
}

QCoro::Task<void> SecurityScreen::_revokeOtherAppSessions()
{
    confirmGroup(Group::otherApps);
    co_return;
}

void SecurityScreen::confirmGroup(Group group)
{
    ui::AlertOptions o;
    o.type = ui::AlertType::Confirm;
    if (group == Group::otherApps) {
        o.title = QStringLiteral("Andere Geräte abmelden?");
        o.text = QStringLiteral("Die App wird auf allen anderen Geräten abgemeldet. Dieses Gerät bleibt angemeldet.");
    } else {
        o.title = QStringLiteral("Alle Web-Sitzungen abmelden?");
        o.text = QStringLiteral("Alle aktiven Anmeldungen im Tavrel-Kundenportal (Browser) werden beendet.");
    }
    o.confirmText = QStringLiteral("Abmelden");
    o.cancelText = QStringLiteral("Abbrechen");
    o.confirmColor = theme::kRed;
    QPointer<SecurityScreen> self(this);
    // The dialog closes before the sign-out starts, and the screen is reached through a QPointer,
    // so a screen closed while the alert was open is never called.
    o.onConfirmWithHandle = [self, group](ui::DialogHandle &handle) {
        handle.close(ui::DialogOutcome::Confirmed);
        if (self)
            self->revokeGroup(group);
    };
    ui::showAlert(o);
}

QCoro::Task<void> SecurityScreen::revokeGroup(Group group)
{
    // One write path serves both groups: the flag picks the controller call and the failure text.
    const bool apps = group == Group::otherApps;
    auto revoking = screens::write(
        this, screens::noBusy(),
        [apps](Tavrel &t) {
            if (apps)
                return t.revokeOtherAppSessions();
            return t.revokeAllSessions();
        },
        apps ? QStringLiteral("Geräte konnten nicht abgemeldet werden.")
             : QStringLiteral("Sitzungen konnten nicht abgemeldet werden."),
        screens::ErrorText::none);
    const auto revoked = co_await revoking;
    if (revoked.ok())
        co_await _load();
}
