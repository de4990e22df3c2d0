#include "screens/dashboard/account/settings_screen.h"

#include "main.h"
#include "models/auth.h"
#include "platform/package_info.h"
#include "platform/push_topics.h"
#include "tavrel.h"
#include "theme/app_theme.h"
#include "ui/controls.h"
#include "ui/max_content_width.h"
#include "ui/overlays.h"

#include "settings.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <QtGlobal>

namespace {

const QString kNews = QStringLiteral("news");
const QString kDiscount = QStringLiteral("discount");

QFrame *divider()
{
    auto *line = new QFrame;
    line->setFixedHeight(1);
    line->setStyleSheet(QStringLiteral("background: %1;").arg(theme::css(theme::kBorder)));
    return line;
}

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
    note->hide();
    texts->addWidget(note);
    h->addLayout(texts, 1);
    auto *toggle = new ui::Switch;
    toggle->setObjectName(QLatin1String(name));
    toggle->setAccessibleName(title);
    h->addWidget(toggle, 0, Qt::AlignVCenter);
    return {w, toggle, note};
}

// The libraries in use and their licences.
QWidget *licencesPage(const std::function<void()> &close)
{
    auto *box = new QWidget;
    box->setObjectName(QStringLiteral("licencesPage"));
    box->setMinimumWidth(420);
    auto *v = new QVBoxLayout(box);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(12);
    auto *title = new QLabel(QStringLiteral("Lizenzen"));
    title->setProperty("textStyle", "titleLarge");
    v->addWidget(title);
    const QList<std::pair<QString, QString>> libraries{
        {QStringLiteral("Qt ") + QString::fromLatin1(qVersion()), QStringLiteral("GNU LGPL v3")},
        {QStringLiteral("QCoro"), QStringLiteral("MIT License")},
        {QStringLiteral("nlohmann/json"), QStringLiteral("MIT License")},
        {QStringLiteral("QtKeychain"), QStringLiteral("BSD 3-Clause License")},
        {QStringLiteral("libvterm"), QStringLiteral("MIT License")},
        {QStringLiteral("Material Icons"), QStringLiteral("Apache License 2.0")},
        {QStringLiteral("Manrope"), QStringLiteral("SIL Open Font License 1.1")},
        {QStringLiteral("Baloo 2"), QStringLiteral("SIL Open Font License 1.1")},
        {QStringLiteral("Noto Color Emoji"), QStringLiteral("SIL Open Font License 1.1")},
    };
    auto *list = new QWidget;
    auto *lv = new QVBoxLayout(list);
    lv->setContentsMargins(0, 0, 0, 0);
    lv->setSpacing(10);
    for (const auto &[name, licence] : libraries) {
        auto *row = new QHBoxLayout;
        auto *n = new QLabel(name);
        n->setFont(theme::font(theme::kBodyFamily, 600, 14));
        row->addWidget(n, 1);
        auto *l = new QLabel(licence);
        l->setProperty("muted", true);
        row->addWidget(l);
        lv->addLayout(row);
    }
    auto *scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setWidget(list);
    scroll->setMinimumHeight(260);
    v->addWidget(scroll, 1);
    auto *done = new QPushButton(QStringLiteral("Schließen"));
    done->setObjectName(QStringLiteral("closeLicencesButton"));
    done->setProperty("kind", "text");
    done->setAutoDefault(false);
    QObject::connect(done, &QPushButton::clicked, box, close);
    v->addWidget(done, 0, Qt::AlignRight);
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
    v->addWidget(new ui::MaxContentWidth(rows, 640));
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
        refresh();
        setBiometrics(on);
    });
    connect(m_news, &QAbstractButton::clicked, this, [this](bool on) { setTopic(kNews, on); });
    connect(m_discount, &QAbstractButton::clicked, this, [this](bool on) { setTopic(kDiscount, on); });
    if (tavrel)
        for (auto signal : {&Tavrel::biometricsOnChanged, &Tavrel::biometricsAvailableChanged, &Tavrel::newsOnChanged,
                            &Tavrel::discountOnChanged})
            connect(tavrel, signal, this, &SettingsScreen::refresh);
    refresh();
    _setAppVersion();
}

void SettingsScreen::refresh()
{
    const bool available = tavrel && tavrel->biometricsAvailable.value();
    auto show = [](ui::Switch *s, bool on) {
        const QSignalBlocker block(s);
        s->setChecked(on);
    };
    show(m_biometrics, tavrel && tavrel->biometricsOn.value());
    m_biometrics->setEnabled(available);
    m_biometricsNote->setText(QStringLiteral("Auf diesem Gerät nicht verfügbar"));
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
    if (!t || !t->biometricsAvailable.value() || !a)
        co_return;
    // Both directions need the owner's consent; a refusal changes nothing.
    const bool allowed = co_await a->authenticate();
    if (!allowed || !t)
        co_return;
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
        if (self && self->isOpen())
            ui::showToast(QStringLiteral("Benachrichtigungen konnten nicht geändert werden."));
        co_return;
    }
    co_await t->save();
}

void SettingsScreen::showAbout()
{
    ui::AlertOptions o;
    o.type = ui::AlertType::Info;
    o.title = QStringLiteral("Tavrel ") + m_version;
    o.text = m_packageId;
    o.confirmText = QStringLiteral("Lizenzen");
    o.onConfirm = [] {
        // On top of the about box, which stays open beneath it.
        auto holder = std::make_shared<std::weak_ptr<ui::DialogHandle>>();
        QWidget *page = licencesPage([holder] {
            if (auto h = holder->lock())
                h->close(ui::DialogOutcome::Closed);
        });
        ui::Dialog dialog = ui::showDialog(page, true);
        *holder = dialog;
    };
    ui::showAlert(o);
}
