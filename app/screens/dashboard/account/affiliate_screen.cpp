/*
 * Shows the customer's affiliate link, its click count and payout, or, while there is no link, an
 * invitation to set one up. Both views are built once into a stacked widget. rebuild refills the
 * labels and picks the view, once in the constructor and again on each change signal for the link,
 * clicks or money. Both buttons push a new AffiliateEditScreen, and tapping the link copies it and
 * shows a snackbar.
 */
#include "screens/dashboard/account/affiliate_screen.h"

#include "main.h"
#include "screens/dashboard/account/affiliate_edit_screen.h"
#include "tavrel.h"
#include "theme/app_theme.h"
#include "ui/money.h"
#include "ui/navigator.h"
#include "ui/overlays.h"
#include "ui/plain_text.h"
#include "widget/icon_badge.h"
#include "widget/tap_area.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

// The toolkit's standard blue for links.
const QColor kLinkBlue{0x21, 0x96, 0xF3};

// A bold, word-wrapped 18 point heading used above each figure.
QLabel *heading(const QString &text)
{
    auto *label = new QLabel(text);
    label->setWordWrap(true);
    label->setFont(theme::font(theme::kBodyFamily, 700, 18));
    return label;
}

QPushButton *bigButton(const QString &text, const char *name)
{
    auto *button = new QPushButton(text);
    button->setObjectName(QLatin1String(name));
    button->setMinimumHeight(52);
    button->setAutoDefault(false);
    button->setFont(theme::font(theme::kBodyFamily, 700, 18));
    // Size and weight are repeated in a style sheet scoped to this button's object name, because
    // style sheet font rules take precedence over setFont.
    button->setStyleSheet(QStringLiteral("QPushButton#%1 { font-size: 18px; font-weight: 700; }").arg(QLatin1String(name)));
    return button;
}

void openEditor()
{
    // A fresh editor is pushed on each tap, and it reads the current link when it is built.
    ui::Navigator::instance().pushScreen(new AffiliateEditScreen);
}

} // namespace

AffiliateScreen::AffiliateScreen(QWidget *parent) : ui::Page(QStringLiteral("Affiliate"), parent)
{
    setObjectName(QStringLiteral("affiliateScreen"));
    // Index 0 is the overview and index 1 the set-up view; rebuild switches between them.
    m_stack = new QStackedWidget;
    m_overview = _buildOverview();
    m_setup = _buildSetup();
    m_stack->addWidget(m_overview);
    m_stack->addWidget(m_setup);
    content()->addWidget(m_stack);
    content()->addStretch(1);
    // Without tavrel no updates arrive, and the screen stays on the set-up view with zero figures.
    if (tavrel) {
        connect(tavrel, &Tavrel::affiliateLinkChanged, this, &AffiliateScreen::rebuild);
        connect(tavrel, &Tavrel::affiliateLinkClicksChanged, this, &AffiliateScreen::rebuild);
        connect(tavrel, &Tavrel::affiliateLinkMoneyChanged, this, &AffiliateScreen::rebuild);
    }
    // Fills the labels once now, since the signals only report later changes.
    rebuild();
}

QWidget *AffiliateScreen::_buildOverview()
{
    auto *box = new QWidget;
    box->setObjectName(QStringLiteral("affiliateOverview"));
    auto *col = new QVBoxLayout(box);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    col->addWidget(heading(QStringLiteral("Dein Affiliate Link")));
    col->addSpacing(6);
    m_linkArea = new TapArea;
    m_linkArea->setObjectName(QStringLiteral("affiliateLinkArea"));
    m_linkArea->setRadius(8);
    m_linkArea->setToolTip(QStringLiteral("Kopieren"));
    auto *linkCol = new QVBoxLayout(m_linkArea);
    linkCol->setContentsMargins(0, 4, 0, 4);
    m_link = new QLabel;
    m_link->setObjectName(QStringLiteral("affiliateLink"));
    m_link->setWordWrap(true);
    m_link->setFont(theme::font(theme::kBodyFamily, 400, 16));
    m_link->setStyleSheet(QStringLiteral("color: %1;").arg(theme::css(kLinkBlue)));
    // Clicks pass through the label to the TapArea around it.
    m_link->setAttribute(Qt::WA_TransparentForMouseEvents);
    linkCol->addWidget(m_link);
    // Copies the link as tavrel holds it, not the label text, which has gone through
    // ui::shownText.
    m_linkArea->setOnTap([this] { _copyToClipboard(tavrel ? tavrel->affiliateLink.value() : QString()); });
    col->addWidget(m_linkArea);
    col->addSpacing(20);
    col->addWidget(heading(QStringLiteral("Bisherige Klicks auf deinen Link")));
    col->addSpacing(6);
    m_clicks = new QLabel;
    m_clicks->setObjectName(QStringLiteral("affiliateClicks"));
    m_clicks->setFont(theme::font(theme::kBodyFamily, 400, 16));
    col->addWidget(m_clicks);
    col->addSpacing(20);
    col->addWidget(heading(QStringLiteral("Auszahlungsbetrag")));
    col->addSpacing(6);
    m_money = new QLabel;
    m_money->setObjectName(QStringLiteral("affiliateMoney"));
    m_money->setFont(theme::font(theme::kBodyFamily, 400, 16));
    col->addWidget(m_money);
    col->addSpacing(28);
    m_manage = bigButton(QStringLiteral("Affiliate verwalten"), "affiliateManage");
    // Both the manage and set-up buttons lead to the same editor.
    connect(m_manage, &QPushButton::clicked, this, [] { openEditor(); });
    col->addWidget(m_manage);
    return box;
}

QWidget *AffiliateScreen::_buildSetup()
{
    auto *box = new QWidget;
    box->setObjectName(QStringLiteral("affiliateSetup"));
    auto *col = new QVBoxLayout(box);
    col->setContentsMargins(0, 40, 0, 0);
    col->setSpacing(0);
    col->addWidget(new IconBadge(QStringLiteral("link"), theme::kAccent, 56), 0, Qt::AlignHCenter);
    col->addSpacing(16);
    auto *title = new QLabel(QStringLiteral("Du hast noch keinen Affiliate-Link eingerichtet."));
    title->setWordWrap(true);
    title->setAlignment(Qt::AlignCenter);
    title->setFont(theme::font(theme::kBodyFamily, 700, 16));
    col->addWidget(title);
    col->addSpacing(8);
    auto *text = new QLabel(
        QStringLiteral("Richte deine Affiliate-ID ein, um deinen eigenen Link zu erhalten und Provisionen zu sammeln."));
    text->setWordWrap(true);
    text->setAlignment(Qt::AlignCenter);
    text->setProperty("muted", true);
    col->addWidget(text);
    col->addSpacing(24);
    m_setupButton = bigButton(QStringLiteral("Jetzt einrichten"), "affiliateSetupButton");
    connect(m_setupButton, &QPushButton::clicked, this, [] { openEditor(); });
    col->addWidget(m_setupButton);
    return box;
}

bool AffiliateScreen::showsOverview() const
{
    return m_stack->currentWidget() == m_overview;
}

void AffiliateScreen::rebuild()
{
    const QString link = tavrel ? tavrel->affiliateLink.value() : QString();
    m_link->setText(ui::shownText(link));
    // Without tavrel the clicks show 0 and the money is formatted from 0.0.
    m_clicks->setText(QString::number(tavrel ? tavrel->affiliateLinkClicks.value() : 0));
    m_money->setText(ui::formatMoney(tavrel ? tavrel->affiliateLinkMoney.value() : 0.0));
    // An empty link selects the set-up view; any non-empty link selects the overview, even with
    // zero clicks.
    m_stack->setCurrentWidget(link.isEmpty() ? m_setup : m_overview);
}

void AffiliateScreen::_copyToClipboard(const QString &text)
{
    // The snackbar appears whether or not a clipboard was available.
    if (QClipboard *clipboard = QGuiApplication::clipboard())
        clipboard->setText(text);
    ui::showSnackbar(QStringLiteral("Kopiert"), QStringLiteral("Der Affiliate-Link wurde in die Zwischenablage kopiert"),
                     theme::kGreen);
}
