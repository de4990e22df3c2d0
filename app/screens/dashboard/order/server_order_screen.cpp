/*
 * Hosts one order form at a time above a bar of three checkable tool buttons, one per product
 * type. A click on a tab goes to selectTab(), which leaves the tab that is already shown alone and
 * otherwise calls showTab(). showTab() recolours the tab icons and swaps the form. Each swap
 * deletes the old form and builds a new one through newForm(), so nothing typed carries over.
 * Escape and Alt+Left call goBack() while focus is anywhere on the screen.
 */
#include "screens/dashboard/order/server_order_screen.h"

#include "screens/dashboard/order/components/order_form.h"
#include "screens/dashboard/order/game_server_order_screen.h"
#include "screens/dashboard/order/kvm_order_screen.h"
#include "screens/dashboard/order/paperless_order_screen.h"
#include "theme/app_theme.h"
#include "theme/icons.h"

#include <QHBoxLayout>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

struct Tab {
    const char *label;
    const char *icon;
};
// The order here must match the indices in newForm(): 0 is the root server (Kvm), 1 is Paperless
// and 2 is the game server.
constexpr Tab kTabs[] = {{"RootServer", "computer"}, {"Paperless", "description"}, {"GameServer", "sports_esports"}};

OrderForm *newForm(int index)
{
    switch (index) {
    case 1: return new PaperlessOrderScreen;
    case 2: return new GameServerOrderScreen;
    // Index 0, and any index outside 1 and 2, gives the KVM form.
    default: return new KvmOrderScreen;
    }
}

} // namespace

ServerOrderScreen::ServerOrderScreen(QWidget *parent)
    : ui::Page(Options{.titleBar = false, .maxWidth = 0, .scrolls = false, .margins = {}}, parent)
{
    setObjectName(QStringLiteral("serverOrderScreen"));
    QVBoxLayout *v = content();
    m_body = new QVBoxLayout;
    m_body->setContentsMargins(0, 0, 0, 0);
    // Stretch 1 lets the form take all the height above the tab bar.
    v->addLayout(m_body, 1);

    auto *bar = new QWidget;
    bar->setObjectName(QStringLiteral("orderTabBar"));
    bar->setAttribute(Qt::WA_StyledBackground);
    // A see-through border that the focus colours: the ring shows from the
    // keyboard without the tab moving (the style's own ring needs a native border).
    bar->setStyleSheet(QStringLiteral("QWidget#orderTabBar { background: %1; }"
                                      "QWidget#orderTabBar QToolButton { background: transparent;"
                                      " border: 2px solid transparent; border-radius: 12px; color: %2; padding: 4px 0; }"
                                      "QWidget#orderTabBar QToolButton:checked { color: %3; }"
                                      "QWidget#orderTabBar QToolButton:focus { border-color: %3; }")
                           .arg(theme::css(theme::kSurface), theme::css(theme::white(0.54)),
                                theme::css(theme::kAccent)));
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(8, 4, 8, 4);
    row->setSpacing(0);
    // 3 is the number of entries in kTabs. Each button captures its index for selectTab().
    for (int i = 0; i < 3; ++i) {
        auto *tab = new QToolButton;
        tab->setObjectName(QStringLiteral("orderTab%1").arg(i));
        tab->setText(QString::fromLatin1(kTabs[i].label));
        tab->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        tab->setCheckable(true);
        tab->setCursor(Qt::PointingHandCursor);
        tab->setIconSize(QSize(24, 24));
        tab->setFont(theme::font(theme::kBodyFamily, 600, 12));
        tab->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        row->addWidget(tab);
        m_tabs.append(tab);
        connect(tab, &QToolButton::clicked, this, [this, i] { selectTab(i); });
    }
    v->addWidget(bar);

    // The forms' title bars go back; Escape does too.
    for (const QKeySequence &keys : {QKeySequence(Qt::Key_Escape), QKeySequence(Qt::ALT | Qt::Key_Left)}) {
        auto *shortcut = new QShortcut(keys, this);
        // Fires while focus is on this screen or any of its children, including the current form.
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        connect(shortcut, &QShortcut::activated, this, [this] { goBack(); });
    }

    showTab(0);
}

void ServerOrderScreen::selectTab(int index)
{
    if (index < 0 || index >= 3)
        return;
    // Clicking a checked, checkable button unchecks it, so the same tab is checked again and its
    // form is kept.
    if (index == m_index && m_form) {
        m_tabs[index]->setChecked(true);
        return;
    }
    showTab(index);
}

void ServerOrderScreen::showTab(int index)
{
    m_index = index;
    for (int i = 0; i < m_tabs.size(); ++i) {
        m_tabs[i]->setChecked(i == index);
        const QColor color = i == index ? theme::kAccent : theme::white(0.54);
        m_tabs[i]->setIcon(icons::icon(QString::fromLatin1(kTabs[i].icon), color, 24));
    }
    // The form shown so far closes with everything typed into it.
    if (m_form) {
        m_body->removeWidget(m_form);
        // The form is deleted and everything typed into it is lost. The new form is built fresh.
        delete m_form;
    }
    m_form = newForm(index);
    m_body->addWidget(m_form, 1);
}
