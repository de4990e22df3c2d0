#include "widget/credentials_card.h"

#include "theme/app_theme.h"
#include "theme/icons.h"
#include "theme/monospace.h"
#include "widget/inset_card.h"

#include <QWidget>

#include "ui/overlays.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

const QString CredentialsCard::kMask = QString(8, QChar(0x2022));

namespace {

QToolButton *iconButton(const QString &icon, const QString &tip, const char *name)
{
    auto *b = new QToolButton;
    b->setObjectName(QLatin1String(name));
    b->setIcon(icons::icon(icon, theme::white(0.7), 18));
    b->setIconSize(QSize(18, 18));
    b->setToolTip(tip);
    b->setAccessibleName(tip);
    b->setAutoRaise(true);
    b->setCursor(Qt::PointingHandCursor);
    b->setFocusPolicy(Qt::StrongFocus);
    b->setStyleSheet(QStringLiteral("QToolButton { border: none; border-radius: 16px; padding: 6px; }"
                                    "QToolButton:hover { background: %1; }"
                                    "QToolButton:focus { background: %2; }")
                         .arg(theme::css(theme::white(0.06)), theme::css(theme::withOpacity(theme::kAccent, 0.25))));
    return b;
}

QLabel *mutedLabel(const QString &text)
{
    auto *l = new QLabel(text);
    l->setFont(AppTheme::textTheme().bodyMedium);
    l->setStyleSheet(QStringLiteral("color: %1;").arg(theme::css(theme::white(0.54))));
    return l;
}

QLabel *valueLabel(const QString &text, const char *name)
{
    auto *l = new QLabel;
    l->setObjectName(QLatin1String(name));
    // The server's text as it is, never read as markup.
    l->setTextFormat(Qt::PlainText);
    l->setText(text);
    l->setFont(theme::font(theme::kBodyFamily, 500, 14));
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    l->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    l->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    return l;
}

} // namespace

CredentialsCard::CredentialsCard(const QString &username, const QString &password, bool suspended, QWidget *parent)
    : QWidget(parent), m_username(username), m_password(password), m_suspended(suspended)
{
    setObjectName(QStringLiteral("credentialsCard"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    rebuild();
}

void CredentialsCard::setValues(const QString &username, const QString &password, bool suspended)
{
    // Unchanged values keep the rows (and a focused button) as they are.
    if (username == m_username && password == m_password && suspended == m_suspended)
        return;
    m_username = username;
    m_password = password;
    m_suspended = suspended;
    rebuild();
}

QString CredentialsCard::passwordText() const
{
    return m_passwordLabel ? m_passwordLabel->text() : QString();
}

void CredentialsCard::rebuild()
{
    if (m_content) {
        m_content->hide();
        m_content->deleteLater();
    }
    m_content = nullptr;
    m_passwordLabel = nullptr;
    m_reveal = m_copyUser = m_copyPassword = nullptr;
    // Nothing at all, not even an empty frame.
    if (m_username.isEmpty() && !m_suspended) {
        hide();
        return;
    }
    show();

    auto *body = new QWidget;
    auto *col = new QVBoxLayout(body);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(10);
    auto *heading = new QLabel(QStringLiteral("Zugangsdaten"));
    heading->setObjectName(QStringLiteral("credentialsHeading"));
    heading->setFont(theme::font(theme::kBodyFamily, 700, 16));
    col->addWidget(heading);

    if (m_username.isEmpty()) {
        auto *note = mutedLabel(QStringLiteral("Während der Sperre nicht verfügbar."));
        note->setObjectName(QStringLiteral("credentialsUnavailable"));
        col->addWidget(note);
    } else {
        auto *userRow = new QHBoxLayout;
        userRow->setSpacing(8);
        userRow->addWidget(new ui::IconLabel(QStringLiteral("person"), 18, theme::white(0.54)));
        userRow->addWidget(mutedLabel(QStringLiteral("Benutzer")));
        userRow->addWidget(valueLabel(m_username, "credentialsUser"), 1);
        m_copyUser = iconButton(QStringLiteral("content_copy"), QStringLiteral("Benutzer kopieren"), "copyUser");
        userRow->addWidget(m_copyUser);
        col->addLayout(userRow);

        auto *passRow = new QHBoxLayout;
        passRow->setSpacing(8);
        passRow->addWidget(new ui::IconLabel(QStringLiteral("vpn_key"), 18, theme::white(0.54)));
        passRow->addWidget(mutedLabel(QStringLiteral("Passwort")));
        m_passwordLabel = valueLabel(m_shown ? m_password : kMask, "credentialsPassword");
        // Passwords are read character by character: l, I and 1 must differ.
        theme::useMonospace(m_passwordLabel, 14);
        passRow->addWidget(m_passwordLabel, 1);
        m_reveal = iconButton(m_shown ? QStringLiteral("visibility_off") : QStringLiteral("visibility"),
                              m_shown ? QStringLiteral("Passwort verbergen") : QStringLiteral("Passwort anzeigen"),
                              "revealPassword");
        passRow->addWidget(m_reveal);
        m_copyPassword = iconButton(QStringLiteral("content_copy"), QStringLiteral("Passwort kopieren"), "copyPassword");
        passRow->addWidget(m_copyPassword);
        col->addLayout(passRow);

        const QString user = m_username;
        const QString password = m_password;
        connect(m_copyUser, &QToolButton::clicked, this, [user] {
            QGuiApplication::clipboard()->setText(user);
            ui::showToast(QStringLiteral("Benutzer kopiert"));
        });
        // The real password, also while it is masked.
        connect(m_copyPassword, &QToolButton::clicked, this, [password] {
            QGuiApplication::clipboard()->setText(password);
            ui::showToast(QStringLiteral("Passwort kopiert"));
        });
        connect(m_reveal, &QToolButton::clicked, this, &CredentialsCard::toggleReveal);
    }

    m_content = new InsetCard(body);
    layout()->addWidget(m_content);
    // At once, not on the next turn: the owner may lay out right away.
    m_content->show();
}

void CredentialsCard::setPasswordShown(bool shown)
{
    if (m_shown == shown)
        return;
    m_shown = shown;
    rebuild();
}

void CredentialsCard::toggleReveal()
{
    m_shown = !m_shown;
    rebuild();
    if (m_reveal)
        m_reveal->setFocus(Qt::OtherFocusReason);
}
