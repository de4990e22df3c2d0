/*
 * Shows three switches, one for biometrics and two for notification topics, and a footer button
 * that opens the about box and from there the licence dialogs. The switches only display the
 * controller's flags: refresh() sets them with signals blocked, a user's click runs an action that
 * changes the flag, and the controller's change signal then calls refresh() again. A topic change
 * sets its flag first and undoes it when the platform subscription fails, with one counter per
 * topic so only the newest click can undo. The version and package id are read once, at
 * construction, for the about box.
 */
#include "screens/dashboard/account/settings_screen.h"

#include "main.h"
#include "models/auth.h"
#include "platform/package_info.h"
#include "platform/push_topics.h"
#include "tavrel.h"
#include "theme/app_theme.h"
#include "theme/monospace.h"
#include "ui/controls.h"
#include "ui/max_content_width.h"
#include "ui/overlays.h"

#include "settings.h"

#include <QFile>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <QtGlobal>

namespace {

// Topic names handed to the platform; setTopic() compares against kNews only, so any other topic
// string is handled as the discount topic.
const QString kNews = QStringLiteral("news");
const QString kDiscount = QStringLiteral("discount");

QFrame *divider()
{
    auto *line = new QFrame;
    line->setFixedHeight(1);
    line->setStyleSheet(QStringLiteral("background: %1;").arg(theme::css(theme::kBorder)));
    return line;
}

// The parts of one switch row, so the caller can keep the switch and, for biometrics, the note.
struct Row {
    QWidget *widget;
    ui::Switch *toggle;
    QLabel *note;
};

Row switchRow(const QString &title, const char *name)
{
    auto *w = new QWidget;
    auto *h = new QHBoxLayout(w);
    h->setContentsMargins(0, 12, 0, 12);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *label = new QLabel(title);
    label->setFont(theme::font(theme::kBodyFamily, 500, 16));
    texts->addWidget(label);
    auto *note = new QLabel;
    note->setProperty("muted", true);
    note->setFont(theme::font(theme::kBodyFamily, 400, 12));
    // Hidden until refresh() shows it; only the biometrics row ever uses its note.
    note->hide();
    texts->addWidget(note);
    h->addLayout(texts, 1);
    auto *toggle = new ui::Switch;
    toggle->setObjectName(QLatin1String(name));
    toggle->setAccessibleName(title);
    h->addWidget(toggle, 0, Qt::AlignVCenter);
    return {w, toggle, note};
}

// The libraries and fonts in use, their licences and where the full text is.
struct Library {
    QString name;
    QString licence;
    QString text; // resource path
};

// Each entry's text path is built from a key, e.g. "qt" gives ":/tavrel/licences/qt.txt"; the Qt
// entry's name carries the runtime version reported by qVersion().
QList<Library> libraries()
{
    auto text = [](const char *key) { return QStringLiteral(":/tavrel/licences/%1.txt").arg(QLatin1String(key)); };
    return {
        {QStringLiteral("Qt ") + QString::fromLatin1(qVersion()), QStringLiteral("GNU LGPL v3"), text("qt")},
        {QStringLiteral("QCoro"), QStringLiteral("MIT License"), text("qcoro")},
        {QStringLiteral("nlohmann/json"), QStringLiteral("MIT License"), text("nlohmann-json")},
        {QStringLiteral("QtKeychain"), QStringLiteral("BSD 2-Clause License"), text("qtkeychain")},
        {QStringLiteral("libvterm"), QStringLiteral("MIT License"), text("libvterm")},
        {QStringLiteral("Material Icons"), QStringLiteral("Apache License 2.0"), text("material-icons")},
        {QStringLiteral("Manrope"), QStringLiteral("SIL Open Font License 1.1"), text("manrope")},
        {QStringLiteral("Baloo 2"), QStringLiteral("SIL Open Font License 1.1"), text("baloo-2")},
        {QStringLiteral("Noto Color Emoji"), QStringLiteral("SIL Open Font License 1.1"), text("noto-color-emoji")},
    };
}

// A scroll area as tall as what it holds, so that the dialog takes the
// height of its content; the window's height caps it and the rest scrolls.
class FittingScroll : public QScrollArea {
public:
    QSize sizeHint() const override
    {
        const QWidget *w = widget();
        const QSize inner = w ? w->sizeHint() : QSize();
        // Room for the scroll bar, should the window be too low for the list.
        return {inner.width() + 2 * frameWidth() + verticalScrollBar()->sizeHint().width(),
                inner.height() + 2 * frameWidth()};
    }
    // The small minimum lets the dialog shrink in a low window while keeping 120 px of list.
    QSize minimumSizeHint() const override { return {0, 120}; }
};

// The read-only text of one licence, as tall as the window lets it be.
class LicenceText : public QPlainTextEdit {
public:
    // The tall hint makes the text take all the height the dialog allows; the 160 px minimum keeps
    // a few lines visible.
    QSize sizeHint() const override { return {560, 4000}; }
    QSize minimumSizeHint() const override { return {0, 160}; }
};

QPushButton *closeButton(const char *name, const std::function<void()> &close, QWidget *owner)
{
    auto *done = new QPushButton(QStringLiteral("Schließen"));
    done->setObjectName(QLatin1String(name));
    done->setProperty("kind", "text");
    done->setAutoDefault(false);
    // The connection's context is owner, so it ends when the page is deleted.
    QObject::connect(done, &QPushButton::clicked, owner, close);
    return done;
}

// Shows a dialog whose close button closes it.
void showClosable(const std::function<QWidget *(std::function<void()>)> &build)
{
    // The close action is built before the dialog exists, so it reads the handle from a shared
    // slot filled after showDialog(); holding only a weak pointer, it does not keep the handle
    // alive, and a click after the dialog has gone does nothing.
    auto holder = std::make_shared<std::weak_ptr<ui::DialogHandle>>();
    QWidget *page = build([holder] {
        if (auto h = holder->lock())
            h->close(ui::DialogOutcome::Closed);
    });
    *holder = ui::showDialog(page, true);
}

QWidget *licenceTextPage(const Library &library, const std::function<void()> &close)
{
    auto *box = new QWidget;
    box->setObjectName(QStringLiteral("licenceTextPage"));
    auto *v = new QVBoxLayout(box);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(12);
    auto *title = new QLabel(library.name);
    title->setObjectName(QStringLiteral("licenceTextTitle"));
    title->setProperty("textStyle", "titleLarge");
    v->addWidget(title);
    auto *kind = new QLabel(library.licence);
    kind->setProperty("muted", true);
    v->addWidget(kind);
    // A missing or unreadable resource, or an empty file, shows the fallback sentence instead of a
    // blank view.
    QFile file(library.text);
    QString text;
    if (file.open(QIODevice::ReadOnly))
        text = QString::fromUtf8(file.readAll());
    auto *view = new LicenceText;
    view->setObjectName(QStringLiteral("licenceText"));
    view->setReadOnly(true);
    view->setPlainText(text.isEmpty() ? QStringLiteral("Der Lizenztext ist nicht verfügbar.") : text);
    theme::useMonospace(view, 12);
    v->addWidget(view, 1);
    v->addWidget(closeButton("closeLicenceTextButton", close, box), 0, Qt::AlignRight);
    return box;
}

// The libraries in use and their licences; each entry opens its text.
QWidget *licencesPage(const std::function<void()> &close)
{
    auto *box = new QWidget;
    box->setObjectName(QStringLiteral("licencesPage"));
    auto *v = new QVBoxLayout(box);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(12);
    auto *title = new QLabel(QStringLiteral("Lizenzen"));
    title->setProperty("textStyle", "titleLarge");
    v->addWidget(title);
    auto *list = new QWidget;
    list->setObjectName(QStringLiteral("licencesList"));
    auto *lv = new QVBoxLayout(list);
    lv->setContentsMargins(0, 0, 0, 0);
    lv->setSpacing(2);
    for (const Library &library : libraries()) {
        auto *entry = new QPushButton;
        entry->setObjectName(QStringLiteral("licenceEntry"));
        entry->setProperty("kind", "text");
        entry->setAutoDefault(false);
        entry->setCursor(Qt::PointingHandCursor);
        entry->setAccessibleName(library.name + QStringLiteral(", ") + library.licence);
        entry->setToolTip(QStringLiteral("Lizenztext anzeigen"));
        entry->setStyleSheet(QStringLiteral("QPushButton { text-align: left; padding: 8px 12px; border-radius: 10px; }"));
        auto *row = new QHBoxLayout(entry);
        row->setContentsMargins(12, 8, 12, 8);
        row->setSpacing(16);
        auto *name = new QLabel(library.name);
        name->setObjectName(QStringLiteral("licenceName"));
        name->setFont(theme::font(theme::kBodyFamily, 600, 14));
        name->setAttribute(Qt::WA_TransparentForMouseEvents);
        row->addWidget(name, 1);
        auto *licence = new QLabel(library.licence);
        licence->setObjectName(QStringLiteral("licenceKind"));
        licence->setProperty("muted", true);
        licence->setAttribute(Qt::WA_TransparentForMouseEvents);
        row->addWidget(licence);
        // The button's own hint knows nothing of the labels inside it.
        entry->setMinimumSize(row->sizeHint());
        lv->addWidget(entry);
        // The library is copied into the lambda, as the list from libraries() is a temporary; each
        // click opens a new text dialog over the list.
        QObject::connect(entry, &QPushButton::clicked, entry, [library] {
            showClosable([library](std::function<void()> done) { return licenceTextPage(library, done); });
        });
    }
    auto *scroll = new FittingScroll;
    scroll->setObjectName(QStringLiteral("licencesScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(list);
    v->addWidget(scroll, 1);
    v->addWidget(closeButton("closeLicencesButton", close, box), 0, Qt::AlignRight);
    return box;
}

} // namespace

SettingsScreen::SettingsScreen(QWidget *parent)
    : ui::Page(Options{.title = QStringLiteral("Einstellungen"), .maxWidth = 0, .scrolls = false, .margins = {}},
               parent),
      m_packageId(QString::fromUtf8(settings::kPackageId))
{
    setObjectName(QStringLiteral("settingsScreen"));
    QVBoxLayout *v = content();

    auto *rows = new QWidget;
    auto *rv = new QVBoxLayout(rows);
    rv->setContentsMargins(24, 16, 24, 16);
    rv->setSpacing(0);
    const Row biometrics = switchRow(QStringLiteral("Biometrie"), "biometricsSwitch");
    const Row news = switchRow(QStringLiteral("Benachrichtigung: News"), "newsSwitch");
    const Row discount = switchRow(QStringLiteral("Benachrichtigung: Rabatte"), "discountSwitch");
    m_biometrics = biometrics.toggle;
    m_biometricsNote = biometrics.note;
    m_biometricsNote->setObjectName(QStringLiteral("biometricsNote"));
    m_news = news.toggle;
    m_discount = discount.toggle;
    rv->addWidget(biometrics.widget);
    rv->addWidget(divider());
    rv->addWidget(news.widget);
    rv->addWidget(divider());
    rv->addWidget(discount.widget);
    v->addWidget(new ui::MaxContentWidth(rows, theme::kProductColumn));
    v->addStretch(1);

    auto *footer = new QWidget;
    footer->setObjectName(QStringLiteral("settingsFooter"));
    footer->setFixedHeight(50);
    footer->setAttribute(Qt::WA_StyledBackground);
    footer->setStyleSheet(QStringLiteral("#settingsFooter { background: %1; }").arg(theme::css(theme::kBackground)));
    auto *fh = new QHBoxLayout(footer);
    fh->setContentsMargins(0, 0, 0, 0);
    auto *about = new QPushButton(QStringLiteral("Made with \u2764\uFE0F by Tavrel"));
    about->setObjectName(QStringLiteral("aboutButton"));
    about->setProperty("kind", "text");
    about->setAutoDefault(false);
    about->setStyleSheet(QStringLiteral("QPushButton { color: white; font-size: 16px; }"));
    connect(about, &QPushButton::clicked, this, &SettingsScreen::showAbout);
    fh->addWidget(about, 0, Qt::AlignCenter);
    v->addWidget(footer);

    // A user's change runs the action; the switch itself shows the flag.
    connect(m_biometrics, &QAbstractButton::clicked, this, [this](bool on) {
        // refresh() first puts the switch back to the stored flag, because the change only counts
        // after authentication; once it succeeds, the flag's change signal moves the switch.
        refresh();
        setBiometrics(on);
    });
    // Topic switches are not reset here: setTopic() changes the flag at once and undoes it only on
    // failure.
    connect(m_news, &QAbstractButton::clicked, this, [this](bool on) { setTopic(kNews, on); });
    connect(m_discount, &QAbstractButton::clicked, this, [this](bool on) { setTopic(kDiscount, on); });
    if (tavrel)
        for (auto signal : {&Tavrel::biometricsOnChanged, &Tavrel::biometricsAvailableChanged, &Tavrel::newsOnChanged,
                            &Tavrel::discountOnChanged})
            connect(tavrel, signal, this, &SettingsScreen::refresh);
    // The switches are set before any signal arrives; the version read then runs on in the
    // background.
    refresh();
    _setAppVersion();
}

void SettingsScreen::refresh()
{
    const bool available = tavrel && tavrel->biometricsAvailable.value();
    auto show = [](ui::Switch *s, bool on) {
        // The blocker keeps the switch's own signals quiet while the stored value is shown, so
        // showing a value never starts an action.
        const QSignalBlocker block(s);
        s->setChecked(on);
    };
    show(m_biometrics, tavrel && tavrel->biometricsOn.value());
    m_biometrics->setEnabled(available);
    m_biometricsNote->setText(QStringLiteral("Auf diesem Gerät nicht verfügbar"));
    // The note shows whenever biometrics is unavailable, also when there is no controller.
    m_biometricsNote->setVisible(!available);
    show(m_news, tavrel && tavrel->newsOn.value());
    show(m_discount, tavrel && tavrel->discountOn.value());
}

void SettingsScreen::mousePressEvent(QMouseEvent *event)
{
    // A tap beside the controls takes the keyboard focus away.
    if (QWidget *focused = focusWidget())
        focused->clearFocus();
    ui::Page::mousePressEvent(event);
}

QCoro::Task<void> SettingsScreen::_setAppVersion()
{
    QPointer<SettingsScreen> self(this);
    const std::optional<platform::PackageInfo> info = co_await platform::packageInfo();
    // Stops when the screen is gone or no info came back; empty fields keep the values already
    // held.
    if (!self || !info)
        co_return;
    if (!info->version.isEmpty())
        m_version = info->version;
    if (!info->packageName.isEmpty())
        m_packageId = info->packageName;
}

QCoro::Task<void> SettingsScreen::setBiometrics(bool on)
{
    QPointer<SettingsScreen> self(this);
    QPointer<Tavrel> t(::tavrel);
    QPointer<Auth> a(::auth);
    // Without biometrics or an auth object nothing changes, and the switch keeps the old value
    // refresh() already restored.
    if (!t || !t->biometricsAvailable.value() || !a)
        co_return;
    // Both directions need the owner's consent; a refusal changes nothing.
    const bool allowed = co_await a->authenticate();
    if (!allowed || !t)
        co_return;
    // The switch follows this value through the controller's change signal, not through this code.
    t->biometricsOn = on;
    co_await t->save();
}

QCoro::Task<void> SettingsScreen::setTopic(QString topic, bool on)
{
    QPointer<SettingsScreen> self(this);
    QPointer<Tavrel> t(::tavrel);
    if (!t)
        co_return;
    const bool news = topic == kNews;
    // Each click bumps its topic's counter: after news clicks 1 and 2, a failure of call 1
    // arriving after click 2 finds change 1 no longer latest and leaves click 2's flag.
    const int change = news ? ++m_newsChanges : ++m_discountChanges;
    if (news)
        t->newsOn = on;
    else
        t->discountOn = on;
    const bool done = co_await platform::setTopicSubscribed(topic, on);
    if (!t)
        co_return;
    if (!done) {
        // Not subscribed (or still subscribed): the switch goes back and the
        // stored setting keeps its old value.
        const bool latest = !self || change == (news ? self->m_newsChanges : self->m_discountChanges);
        if (latest) {
            if (news)
                t->newsOn = !on;
            else
                t->discountOn = !on;
        }
        // The toast shows only while the screen is still open.
        if (self && self->isOpen())
            ui::showToast(QStringLiteral("Benachrichtigungen konnten nicht geändert werden."));
        co_return;
    }
    // Only a successful change is saved, so an undone flag is never written by this call.
    co_await t->save();
}

void SettingsScreen::showAbout()
{
    ui::AlertOptions o;
    o.type = ui::AlertType::Info;
    // m_version may still be empty if the package read has not finished or failed, which leaves a
    // title without a version.
    o.title = QStringLiteral("Tavrel ") + m_version;
    o.text = m_packageId;
    o.confirmText = QStringLiteral("Lizenzen");
    // On top of the about box, which stays open beneath it.
    o.onConfirm = [] { showClosable(licencesPage); };
    ui::showAlert(o);
}
