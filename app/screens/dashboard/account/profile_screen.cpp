/*
 * Builds a read-only profile page from the global controller: an avatar slot, name and email
 * lines, an edit button, and three cards of InfoRow entries for balance, personal and support
 * data. Every row is created once in the constructor and found again by its label, so refresh()
 * only rewrites values and visibility and never rebuilds the layout. The controller's change
 * signals drive refresh(); avatar and email changes also drive refreshAvatar(), which swaps the
 * avatar widget only when its address differs. Both the edit button and a tap on the avatar push a
 * new ProfileEditScreen.
 */
#include "screens/dashboard/account/profile_screen.h"

#include "constants.h"
#include "main.h"
#include "screens/dashboard/account/email_change_screen.h"
#include "screens/dashboard/account/profile_edit_screen.h"
#include "tavrel.h"
#include "theme/app_theme.h"
#include "theme/icons.h"
#include "ui/elided_label.h"
#include "ui/money.h"
#include "ui/navigator.h"
#include "ui/plain_text.h"
#include "widget/info_row.h"
#include "widget/inset_card.h"
#include "widget/profile_widget.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <functional>

namespace {

// Shared by the edit button and the avatar tap; each call creates a new edit screen rather than
// reusing one.
void pushEdit()
{
    ui::Navigator::instance().pushScreen(new ProfileEditScreen);
}

// An InsetCard with its bold 16 px heading and the rows below it.
QVBoxLayout *addCard(QVBoxLayout *column, const QString &heading, const char *name)
{
    auto *body = new QWidget;
    auto *v = new QVBoxLayout(body);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(12);
    auto *title = new QLabel(heading);
    title->setFont(theme::font(theme::kBodyFamily, 700, 16));
    v->addWidget(title);
    // The card wraps the body widget, so the heading and every row added later sit inside the
    // card's inset.
    auto *card = new InsetCard(body);
    card->setObjectName(QLatin1String(name));
    column->addWidget(card);
    column->addSpacing(16);
    // The caller gets the card's inner layout, not the column, and adds its rows there after the
    // card is already placed; the 16 px gap follows every card, the last one too.
    return v;
}

// Always puts one space between the parts, even when one is empty: "Anna" and "" give "Anna ",
// "Berlin" and "10115" give "Berlin 10115".
QString joined(const QString &a, const QString &b)
{
    return a + QLatin1Char(' ') + b;
}

} // namespace

ProfileScreen::ProfileScreen(QWidget *parent) : ui::Page(QStringLiteral("Profil"), parent)
{
    setObjectName(QStringLiteral("profileScreen"));
    QVBoxLayout *v = content();

    // The avatar lives in its own holder so refreshAvatar() can replace the widget without moving
    // it within the column.
    auto *avatarHolder = new QWidget;
    m_avatarSlot = new QVBoxLayout(avatarHolder);
    m_avatarSlot->setContentsMargins(0, 0, 0, 0);
    v->addWidget(avatarHolder);
    v->addSpacing(12);

    m_name = new QLabel;
    m_name->setObjectName(QStringLiteral("profileName"));
    m_name->setProperty("textStyle", "headlineSmall");
    m_name->setAlignment(Qt::AlignHCenter);
    m_name->setWordWrap(true);
    v->addWidget(m_name);
    // One line, cut at its end like the rows below when the column is narrower.
    m_email = new ui::ElidedLabel(QString(), 1);
    m_email->setObjectName(QStringLiteral("profileEmail"));
    m_email->setColor(theme::white(0.54));
    m_email->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    // The ignored horizontal policy lets the column grow narrower than the full address; the label
    // then elides instead of widening the page.
    m_email->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    v->addWidget(m_email);
    v->addSpacing(16);

    auto *edit = new QPushButton(icons::icon(QStringLiteral("edit"), Qt::white, 18), QStringLiteral("Profil bearbeiten"));
    edit->setObjectName(QStringLiteral("editProfileButton"));
    edit->setAutoDefault(false);
    connect(edit, &QPushButton::clicked, this, [] { pushEdit(); });
    v->addWidget(edit, 0, Qt::AlignHCenter);
    v->addSpacing(24);

    // Rows start with an empty value that refresh() fills. The label doubles as the accessible
    // name that row() matches, and row() returns the first match, so labels must stay unique.
    auto addRow = [this](QVBoxLayout *card, const char *icon, const QString &label, const QColor &color = {},
                         std::function<void()> onTap = {}) {
        auto *row = new InfoRow(QLatin1String(icon), label, QString(), color, std::move(onTap));
        row->setAccessibleName(label);
        card->addWidget(row);
        m_rows << row;
    };

    QVBoxLayout *balance = addCard(v, QStringLiteral("Guthaben"), "balanceCard");
    addRow(balance, "account_balance_wallet", QStringLiteral("Aktuelles Guthaben"), theme::kGreen);
    addRow(balance, "receipt_long", QStringLiteral("Monatliche Kosten"));

    QVBoxLayout *personal = addCard(v, QStringLiteral("Persönliche Daten"), "personalCard");
    addRow(personal, "person", QStringLiteral("Name"));
    addRow(personal, "alternate_email", QStringLiteral("Benutzername"));
    addRow(personal, "business", QStringLiteral("Firma"));
    addRow(personal, "home", QStringLiteral("Adresse"));
    addRow(personal, "location_city", QStringLiteral("Stadt & PLZ"));
    addRow(personal, "public", QStringLiteral("Land"));
    addRow(personal, "phone", QStringLiteral("Telefon"));
    addRow(personal, "cake", QStringLiteral("Geburtsdatum"));
    // Only the E-Mail row reacts to a tap, and it opens the email change screen rather than the
    // edit form.
    addRow(personal, "email", QStringLiteral("E-Mail"), {},
           [] { ui::Navigator::instance().pushScreen(new EmailChangeScreen); });

    QVBoxLayout *support = addCard(v, QStringLiteral("Support"), "supportCard");
    addRow(support, "confirmation_number", QStringLiteral("Tickets"));
    addRow(support, "pin", QStringLiteral("Support-PIN"));

    // Without a controller no signal is connected and refresh() returns at once, so every value
    // stays empty, while the avatar is still built with an empty address.
    if (tavrel) {
        for (auto signal : {&Tavrel::moneyChanged, &Tavrel::productsChanged, &Tavrel::firstnameChanged,
                            &Tavrel::lastnameChanged, &Tavrel::loginUsernameChanged, &Tavrel::companyChanged,
                            &Tavrel::streetChanged, &Tavrel::houseNumberChanged, &Tavrel::cityChanged,
                            &Tavrel::postalCodeChanged, &Tavrel::countryChanged, &Tavrel::telephoneChanged,
                            &Tavrel::birthdateChanged, &Tavrel::emailChanged, &Tavrel::ticketsChanged,
                            &Tavrel::supportPinChanged})
            connect(tavrel, signal, this, &ProfileScreen::refresh);
        // emailChanged is connected to both slots; refreshAvatar() returns early whenever
        // avatarDisplayUrl() still gives the same address.
        for (auto signal : {&Tavrel::avatarUrlChanged, &Tavrel::emailChanged})
            connect(tavrel, signal, this, &ProfileScreen::refreshAvatar);
    }
    // These direct calls fill the page before any signal fires; on this first call the avatar slot
    // is empty, so a widget is always built.
    refreshAvatar();
    refresh();
}

// Linear search in creation order; an unknown label gives null, which the setter in refresh()
// skips.
InfoRow *ProfileScreen::row(const QString &label) const
{
    for (InfoRow *r : m_rows)
        if (r->accessibleName() == label)
            return r;
    return nullptr;
}

void ProfileScreen::refreshAvatar()
{
    const QString url = tavrel ? tavrel->avatarDisplayUrl() : QString();
    // The early return needs both an unchanged address and an existing widget, so the first call
    // builds one even for an empty address.
    if (url == m_avatarUrl && m_avatarSlot->count() > 0)
        return;
    m_avatarUrl = url;
    // The avatar widget loads its picture once: a new address gets a new one.
    while (QLayoutItem *item = m_avatarSlot->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    m_avatarSlot->addWidget(new ProfileWidget(url, false, [] { pushEdit(); }));
}

void ProfileScreen::refresh()
{
    if (!tavrel)
        return;
    const Tavrel &t = *tavrel;
    const QString fullName = joined(t.firstname.value(), t.lastname.value());
    m_name->setText(ui::shownText(fullName));
    m_email->setText(t.email.value());

    // The monthly costs are the plain sum of the product prices, e.g. 4.99 and 10.00 give 14.99
    // before formatMoney; no products give 0.
    double costs = 0;
    for (const Produkt &p : t.products.value())
        costs += p.price;

    // Visibility is set anew on every call, so a row hidden for an empty value shows again once
    // the value arrives; rows called without the flag always stay shown.
    auto set = [this](const QString &label, const QString &value, bool visible = true) {
        if (InfoRow *r = row(label)) {
            r->valueLabel()->setText(value);
            r->setVisible(visible);
        }
    };
    set(QStringLiteral("Aktuelles Guthaben"), ui::formatMoney(t.money.value()));
    set(QStringLiteral("Monatliche Kosten"), ui::formatMoney(costs));
    set(QStringLiteral("Name"), fullName);
    set(QStringLiteral("Benutzername"), t.loginUsername.value(), !t.loginUsername.value().isEmpty());
    set(QStringLiteral("Firma"), t.company.value(), !t.company.value().isEmpty());
    set(QStringLiteral("Adresse"), joined(t.street.value(), t.houseNumber.value()));
    set(QStringLiteral("Stadt & PLZ"), joined(t.city.value(), t.postalCode.value()));
    set(QStringLiteral("Land"), t.country.value());
    set(QStringLiteral("Telefon"), t.telephone.value());
    set(QStringLiteral("Geburtsdatum"), formatGermanDate(t.birthdate.value()), !t.birthdate.value().isEmpty());
    set(QStringLiteral("E-Mail"), t.email.value());
    set(QStringLiteral("Tickets"), QString::number(t.tickets.value()));
    set(QStringLiteral("Support-PIN"), t.supportPin.value());
}
