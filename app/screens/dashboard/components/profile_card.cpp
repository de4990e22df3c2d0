/*
 * Implements the header's profile card and its avatar. The avatar has three states: loading shows
 * a spinner, failed shows a warning icon, and loaded paints the image cropped into a rounded
 * rectangle. setUrl starts an image load and tags it with a generation number, so only the newest
 * request's result is used. The card rebuilds its name and avatar from the controller's profile
 * signals. A tap asks the controller to refresh the profile data, closes the menu and pushes the
 * profile screen.
 */
#include "screens/dashboard/components/profile_card.h"

#include "main.h"
#include "screens/destinations.h"
#include "tavrel.h"
#include "theme/app_theme.h"
#include "theme/icons.h"
#include "ui/elided_label.h"
#include "ui/image_loader.h"
#include "ui/spinner.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

ProfileCardAvatar::ProfileCardAvatar(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("profileCardAvatar"));
    setFixedSize(42, 38);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_spinner = new ui::Spinner(20, this);
    m_spinner->setLineWidth(2);
    // Centres the 20 px spinner in the 42 by 38 box: (22 / 2, 18 / 2) = (11, 9).
    m_spinner->move((42 - 20) / 2, (38 - 20) / 2);
    m_warning = new ui::IconLabel(QStringLiteral("warning"), 24, theme::white(0.7), this);
    m_warning->setObjectName(QStringLiteral("profileCardAvatarWarning"));
    // Centres the 24 px icon: (18 / 2, 14 / 2) = (9, 7).
    m_warning->move((42 - 24) / 2, (38 - 24) / 2);
    // Starts in Failed, so the warning shows until a URL is set.
    setState(State::Failed);
}

void ProfileCardAvatar::setUrl(const QString &url)
{
    // The same URL is loaded again only after a failure, so calling setUrl again with it retries.
    if (url == m_url && m_state != State::Failed)
        return;
    m_url = url;
    m_image = QImage();
    // Each call raises the generation; after setUrl(a) and then setUrl(b), the callback for a
    // carries 1 while m_generation is 2, so it is dropped.
    const int generation = ++m_generation;
    if (url.isEmpty()) {
        setState(State::Failed);
        return;
    }
    setState(State::Loading);
    // Guards against the avatar being destroyed before the image arrives.
    QPointer<ProfileCardAvatar> self(this);
    ui::ImageLoader::instance().loadWhenPainted(url, this, [self, generation](const QImage &image) {
        if (!self || generation != self->m_generation)
            return;
        self->m_image = image;
        // A null image means the load failed.
        self->setState(image.isNull() ? State::Failed : State::Image);
    });
}

void ProfileCardAvatar::setState(State state)
{
    m_state = state;
    m_spinner->setVisible(state == State::Loading);
    m_warning->setVisible(state == State::Failed);
    update();
}

void ProfileCardAvatar::paintEvent(QPaintEvent *)
{
    // Only the loaded state paints; the spinner and the warning are child widgets.
    if (m_state != State::Image)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()), 20, 20);
    p.setClipPath(clip);
    // Cropped to fill.
    const QSizeF target = size();
    // Example: a 100 by 50 image becomes 76 by 38 and is drawn from x = (42 - 76) / 2 = -17, so
    // both sides are cut evenly.
    const QSizeF source = QSizeF(m_image.size()).scaled(target, Qt::KeepAspectRatioByExpanding);
    const QRectF drawn((target.width() - source.width()) / 2, (target.height() - source.height()) / 2,
                       source.width(), source.height());
    p.drawImage(drawn, m_image);
}

ProfileCard::ProfileCard(QWidget *parent) : TapArea(parent)
{
    setObjectName(QStringLiteral("profileCard"));
    setRadius(10);
    setBorder(theme::kBorder, 2);
    setToolTip(QStringLiteral("Mein Profil"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 8, 16, 8);
    row->setSpacing(8);
    m_avatar = new ProfileCardAvatar;
    row->addWidget(m_avatar, 0, Qt::AlignVCenter);
    m_name = new ui::ElidedLabel(QString(), 1);
    m_name->setObjectName(QStringLiteral("profileCardName"));
    m_name->setFont(theme::font(theme::kBodyFamily, 600, 14));
    m_name->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    row->addWidget(m_name, 0, Qt::AlignVCenter);
    row->addSpacing(8);
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);

    setOnTap([this] {
        if (tavrel) {
            tavrel->getProfileData(); // not awaited: the screen shows the values as they come
            tavrel->closeMenu(this);
        }
        pushDestination(Destination::profile);
    });

    if (tavrel) {
        // Each change to these four values rebuilds the name and the avatar.
        for (auto signal : {&Tavrel::firstnameChanged, &Tavrel::lastnameChanged, &Tavrel::avatarUrlChanged,
                            &Tavrel::emailChanged})
            connect(tavrel, signal, this, &ProfileCard::refresh);
    }
    refresh();
}

void ProfileCard::refresh()
{
    // Without a controller the name is empty; with empty first and last names it is a single
    // space.
    const QString full = tavrel ? tavrel->firstname.value() + QLatin1Char(' ') + tavrel->lastname.value() : QString();
    m_name->setText(full);
    m_name->setMaximumWidth(260);
    // The label is as wide as the text plus 2 px, up to 260; for example, 180 px of text gives a
    // minimum of 182. Longer names are elided at 260.
    m_name->setMinimumWidth(qMin(260, QFontMetrics(m_name->font()).horizontalAdvance(full) + 2));
    setAccessibleName(full);
    // Without a controller an empty URL is passed, which puts the avatar into Failed.
    m_avatar->setUrl(tavrel ? tavrel->avatarDisplayUrl() : QString());
}
