/*
 * Builds the navigation menu inside a scroll area: a header with avatar, name and e-mail, the
 * account and service entries, a staff section and sign-out. Every entry goes through addEntry,
 * which records it in m_entries so entry() and entries() can find it later. navigate wraps the
 * navigation actions so the controller closes the menu before the action runs. The header and the
 * staff section's visibility are refreshed from controller signals and once at construction.
 * Sign-out shows a confirmation whose "Ja" marks the alert busy and starts the signOut coroutine,
 * which ends by replacing the whole stack with the login screen.
 */
#include "screens/main/components/side_menu.h"

#include "main.h"
#include "screens/destinations.h"
#include "screens/main/login_screen.h"
#include "settings.h"
#include "tavrel.h"
#include "theme/app_theme.h"
#include "theme/icons.h"
#include "ui/busy_alert.h"
#include "ui/elided_label.h"
#include "ui/image_loader.h"
#include "ui/navigator.h"
#include "widget/external_link.h"
#include "widget/icon_badge.h"
#include "widget/tap_area.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

#include <memory>

// ---- DrawerListTile ----

DrawerListTile::DrawerListTile(const QString &title, const QString &icon, std::function<void()> onTap,
                               const QColor &color, QWidget *parent)
    : QWidget(parent), m_title(title)
{
    setObjectName(QStringLiteral("drawerListTile"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(12, 2, 12, 2);
    // The row layout below is installed on the tap area itself, so the badge and label sit inside
    // the tappable, rounded surface.
    m_tap = new TapArea;
    m_tap->setObjectName(QStringLiteral("drawerListTileTap"));
    m_tap->setRadius(10);
    m_tap->setAccessibleName(title);
    m_tap->setOnTap(std::move(onTap));
    outer->addWidget(m_tap);

    auto *row = new QHBoxLayout(m_tap);
    row->setContentsMargins(12, 12, 12, 12);
    row->setSpacing(16);
    // A default (invalid) colour falls back to the accent for the badge and to white for the
    // label.
    row->addWidget(new IconBadge(icon, color.isValid() ? color : theme::kAccent, 36), 0, Qt::AlignVCenter);
    auto *label = new ui::ElidedLabel(title, 1);
    label->setObjectName(QStringLiteral("drawerListTileLabel"));
    label->setFont(theme::font(theme::kBodyFamily, 500, 14));
    label->setColor(color.isValid() ? color : theme::kWhite);
    // Ignored horizontal policy: a long title takes only the width the row gives it instead of
    // widening the menu.
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    row->addWidget(label, 1);
}

// ---- SideMenuAvatar ----

SideMenuAvatar::SideMenuAvatar(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("sideMenuAvatar"));
    setFixedSize(56, 56);
}

void SideMenuAvatar::setUrl(const QString &url)
{
    // Only an already loaded image for the same URL is kept; the same URL with no image yet is
    // requested again.
    if (url == m_url && !m_image.isNull())
        return;
    m_url = url;
    m_image = QImage();
    // Each call bumps the generation and the callback compares it, so a late reply for an older
    // URL is dropped: setUrl(a) gives 1, setUrl(b) gives 2, a's image arriving with 1 is ignored.
    const int generation = ++m_generation;
    // Repaints at once so the placeholder replaces the old picture while the new one loads; an
    // empty URL stays on the placeholder.
    update();
    if (url.isEmpty())
        return;
    // The load can finish after this widget is deleted; the guarded pointer turns the callback
    // into a no-op then.
    QPointer<SideMenuAvatar> self(this);
    ui::ImageLoader::instance().loadWhenPainted(url, this, [self, generation](const QImage &image) {
        if (!self || generation != self->m_generation)
            return;
        self->m_image = image;
        self->update();
    });
}

void SideMenuAvatar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (!m_image.isNull()) {
        p.drawPixmap(rect(), ui::circularPixmap(m_image, 56, devicePixelRatioF()));
        return;
    }
    // Placeholder: a surface-coloured disc with a person icon, shown while there is no image.
    p.setPen(Qt::NoPen);
    p.setBrush(theme::kSurface);
    p.drawEllipse(rect());
    icons::paint(p, rect(), QStringLiteral("person"), theme::white(0.54), 28);
}

// ---- SideMenu ----

SideMenu::SideMenu(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("sideMenu"));
    // The menu fills its background here and again in paintEvent; the scroll viewport and content
    // below stay unfilled so this colour shows through.
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, theme::kBackground);
    setPalette(pal);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_scroll = new QScrollArea;
    m_scroll->setObjectName(QStringLiteral("sideMenuScroll"));
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_scroll->viewport()->setAutoFillBackground(false);
    // The handle shows while the list moves or the pointer is over it, not
    // as a standing line beside the entries.
    QScrollBar *bar = m_scroll->verticalScrollBar();
    bar->setObjectName(QStringLiteral("sideMenuScrollBar"));
    // The handle is transparent unless the dynamic "scrolling" property is true or the pointer
    // hovers it.
    bar->setStyleSheet(QStringLiteral("QScrollBar::handle:vertical { background: transparent; }"
                                      " QScrollBar[scrolling=\"true\"]::handle:vertical,"
                                      " QScrollBar::handle:vertical:hover { background: rgba(255, 255, 255, 46); }"));
    // Single-shot and restarted on every value change, so the handle fades 900 ms after the last
    // movement.
    m_scrollBarHide = new QTimer(this);
    m_scrollBarHide->setSingleShot(true);
    m_scrollBarHide->setInterval(900);
    auto setScrolling = [bar](bool on) {
        // Skips the restyle when the property already has that value.
        if (bar->property("scrolling").toBool() == on)
            return;
        bar->setProperty("scrolling", on);
        // Style sheets do not re-evaluate property selectors on their own when a dynamic property
        // changes; unpolish and polish force that.
        bar->style()->unpolish(bar);
        bar->style()->polish(bar);
        bar->update();
    };
    // Fires for wheel, drag and programmatic scrolls alike.
    connect(bar, &QScrollBar::valueChanged, this, [this, setScrolling] {
        setScrolling(true);
        m_scrollBarHide->start();
    });
    connect(m_scrollBarHide, &QTimer::timeout, this, [setScrolling] { setScrolling(false); });
    outer->addWidget(m_scroll);

    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("sideMenuContent"));
    auto *col = new QVBoxLayout(content);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    col->addWidget(_buildHeader());

    col->addSpacing(16);
    col->addWidget(_sectionLabel(QStringLiteral("Konto")));
    // The profile fetch is started but not awaited, so the screen opens at once.
    addEntry(col, QStringLiteral("Mein Profil"), QStringLiteral("person_outline"), navigate([] {
                 if (tavrel)
                     tavrel->getProfileData(); // the profile screen shows the values as they come
                 pushDestination(Destination::profile);
             }));
    addEntry(col, QStringLiteral("Sicherheit"), QStringLiteral("shield"),
             navigate([] { pushDestination(Destination::security); }));
    addEntry(col, QStringLiteral("Einstellungen"), QStringLiteral("settings"),
             navigate([] { pushDestination(Destination::settings); }));
    addEntry(col, QStringLiteral("Meine Tickets"), QStringLiteral("confirmation_number"),
             navigate([] { pushDestination(Destination::tickets); }));

    col->addSpacing(16);
    col->addWidget(_sectionLabel(QStringLiteral("Services")));
    addEntry(col, QStringLiteral("Shop"), QStringLiteral("storefront"),
             navigate([] { pushDestination(Destination::order); }));
    addEntry(col, QStringLiteral("Aufladen"), QStringLiteral("account_balance_wallet"),
             navigate([] { pushDestination(Destination::charge); }));
    addEntry(col, QStringLiteral("Affiliate"), QStringLiteral("group"), navigate([] {
                 if (tavrel)
                     tavrel->getAffiliateData();
                 pushDestination(Destination::affiliate);
             }));
    addEntry(col, QStringLiteral("Rechnungen"), QStringLiteral("receipt"),
             navigate([] { pushDestination(Destination::transactions); }));

    // One container for the whole staff section, so refreshStaff can hide its caption and all four
    // entries with a single setVisible.
    m_staff = new QWidget;
    m_staff->setObjectName(QStringLiteral("sideMenuStaff"));
    auto *staff = new QVBoxLayout(m_staff);
    staff->setContentsMargins(0, 0, 0, 0);
    staff->setSpacing(0);
    staff->addSpacing(16);
    staff->addWidget(_sectionLabel(QStringLiteral("Verwaltung")));
    addEntry(staff, QStringLiteral("Tickets"), QStringLiteral("confirmation_number"),
             navigate([] { pushDestination(Destination::adminTickets); }));
    addEntry(staff, QStringLiteral("Host-Auslastung"), QStringLiteral("dns"),
             navigate([] { pushDestination(Destination::adminHosts); }));
    addEntry(staff, QStringLiteral("Nutzer"), QStringLiteral("people"),
             navigate([] { pushDestination(Destination::adminUsers); }));
    addEntry(staff, QStringLiteral("CRM öffnen"), QStringLiteral("admin_panel_settings"),
             navigate([] { openExternalUrl(QString::fromUtf8(settings::kCrmUrl)); }));
    col->addWidget(m_staff);

    col->addSpacing(16);
    auto *divider = new QFrame;
    divider->setObjectName(QStringLiteral("sideMenuDivider"));
    divider->setFixedHeight(1);
    divider->setStyleSheet(QStringLiteral("background: %1; border: none;").arg(theme::css(theme::kBorder)));
    col->addWidget(divider);
    // Sign-out keeps the drawer open behind its confirmation.
    addEntry(col, QStringLiteral("Ausloggen"), QStringLiteral("logout"), [this] { _confirmSignOut(); }, theme::kRed);
    col->addSpacing(16);
    // Keeps the entries at the top when the content is shorter than the viewport.
    col->addStretch(1);
    m_scroll->setWidget(content);
    content->setAutoFillBackground(false);

    // Without a controller nothing is connected: the header stays empty and the staff section
    // hidden.
    if (tavrel) {
        // Any of the four header signals refreshes the whole header.
        for (auto signal : {&Tavrel::firstnameChanged, &Tavrel::lastnameChanged, &Tavrel::emailChanged,
                            &Tavrel::avatarUrlChanged})
            connect(tavrel, signal, this, &SideMenu::refreshHeader);
        connect(tavrel, &Tavrel::roleChanged, this, &SideMenu::refreshStaff);
        connect(tavrel, &Tavrel::staffFlagChanged, this, &SideMenu::refreshStaff);
    }
    // The signals report only later changes, so both parts are filled once here from the current
    // values.
    refreshHeader();
    refreshStaff();
}

QWidget *SideMenu::_buildHeader()
{
    auto *header = new QWidget;
    header->setObjectName(QStringLiteral("sideMenuHeader"));
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(16, 24, 16, 0);
    row->setSpacing(12);
    m_avatar = new SideMenuAvatar;
    row->addWidget(m_avatar, 0, Qt::AlignVCenter);
    auto *text = new QVBoxLayout;
    text->setSpacing(2);
    m_name = new ui::ElidedLabel(QString(), 1);
    m_name->setObjectName(QStringLiteral("sideMenuName"));
    m_name->setFont(theme::font(theme::kBodyFamily, 700, 16));
    m_name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    text->addWidget(m_name);
    m_email = new ui::ElidedLabel(QString(), 1);
    m_email->setObjectName(QStringLiteral("sideMenuEmail"));
    m_email->setFont(theme::font(theme::kBodyFamily, 400, 12));
    m_email->setColor(theme::white(0.54));
    m_email->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    text->addWidget(m_email);
    row->addLayout(text, 1);
    return header;
}

QLabel *SideMenu::_sectionLabel(const QString &caption)
{
    // Captions are shown upper-cased whatever case they are passed in.
    auto *label = new QLabel(caption.toUpper());
    label->setObjectName(QStringLiteral("sideMenuSection"));
    QFont f = theme::font(theme::kBodyFamily, 600, 11);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 0.5);
    label->setFont(f);
    label->setStyleSheet(QStringLiteral("color: %1;").arg(theme::css(theme::white(0.38))));
    label->setContentsMargins(16, 16, 16, 8);
    return label;
}

DrawerListTile *SideMenu::addEntry(QVBoxLayout *column, const QString &title, const QString &icon,
                                   std::function<void()> onTap, const QColor &color)
{
    auto *tile = new DrawerListTile(title, icon, std::move(onTap), color);
    column->addWidget(tile);
    // m_entries keeps creation order across both columns; entries() returns it in that order.
    m_entries << tile;
    return tile;
}

std::function<void()> SideMenu::navigate(std::function<void()> action)
{
    // The action is copied into the returned function; the menu is closed before the action runs,
    // so the pushed screen opens with the menu already asked to close.
    return [this, action] {
        if (tavrel)
            tavrel->closeMenu(this);
        action();
    };
}

// Linear, exact and case-sensitive match on the title; the first tile added wins on a duplicate
// title, nullptr when none matches.
DrawerListTile *SideMenu::entry(const QString &title) const
{
    for (DrawerListTile *tile : m_entries)
        if (tile->title() == title)
            return tile;
    return nullptr;
}

QList<DrawerListTile *> SideMenu::entries() const
{
    return m_entries;
}

void SideMenu::refreshHeader()
{
    if (!tavrel)
        return;
    // First and last name joined by one space; with both empty the label holds just that space.
    m_name->setText(tavrel->firstname.value() + QLatin1Char(' ') + tavrel->lastname.value());
    m_email->setText(tavrel->email);
    m_avatar->setUrl(tavrel->avatarDisplayUrl());
}

void SideMenu::refreshStaff()
{
    // Hidden whenever there is no controller, as well as for non-staff users.
    m_staff->setVisible(tavrel && tavrel->isStaff());
}

void SideMenu::setDocked(bool docked)
{
    // Only paintEvent reads the flag, for the divider line; layout is unchanged.
    m_docked = docked;
    update();
}

void SideMenu::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), theme::kBackground);
    if (m_docked)
        p.fillRect(QRect(width() - 1, 0, 1, height()), theme::kBorder);
}

ui::Dialog SideMenu::_confirmSignOut()
{
    // Filled once the alert is open; the confirm action needs it.
    auto busyAlert = std::make_shared<QPointer<ui::BusyAlert>>();
    ui::AlertOptions options;
    options.type = ui::AlertType::Confirm;
    options.title = QStringLiteral("Ausloggen");
    options.text = QStringLiteral("Möchtest du dich wirklich ausloggen?");
    options.confirmText = QStringLiteral("Ja");
    options.confirmColor = theme::kGreen;
    options.cancelText = QStringLiteral("Abbrechen");
    options.cancelTextColor = theme::kWhite;
    options.onConfirmWithHandle = [busyAlert](ui::DialogHandle &) {
        // One sign-out, however often "Ja" is pressed while it runs; the
        // alert stays until the login screen replaces everything.
        ui::BusyAlert *alert = *busyAlert;
        // A press before the alert is attached, after it is gone, or while a sign-out runs does
        // nothing.
        if (!alert || alert->isBusy())
            return;
        alert->setBusy(true);
        // Not awaited; the busy flag stays set, so later presses return above.
        signOut();
    };
    ui::Dialog dialog = ui::showAlert(options);
    *busyAlert = ui::BusyAlert::attach(dialog, theme::kGreen);
    return dialog;
}

QCoro::Task<void> signOut()
{
    // Guarded because the controller can be destroyed during either await.
    QPointer<Tavrel> controller(tavrel);
    if (controller) {
        // Copied before the await, so the request uses the token as it was at this point.
        const QString token = controller->accessToken;
        co_await controller->logout(token); // its answer does not matter: signed out locally anyway
    }
    // Checked again: the controller may be gone after the logout call returns.
    if (controller)
        co_await controller->reset();
    // The alert, the drawer and every screen go; the login screen stays.
    ui::Navigator::instance().replaceAll(new LoginScreen);
}
