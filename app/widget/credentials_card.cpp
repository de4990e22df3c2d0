#include "widget/credentials_card.h"

#include "theme/app_theme.h"
#include "theme/icons.h"
#include "theme/monospace.h"
#include "widget/inset_card.h"

#include <QWidget>

#include "ui/overlays.h"
#include "ui/plain_text.h"
#include "ui/secret_clipboard.h"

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
    // The server's text as it is, never read as markup; the copy buttons
    // copy it as sent.
    l->setTextFormat(Qt::PlainText);
    l->setText(ui::shownText(text));
    l->setFont(theme::font(theme::kBodyFamily, 500, 14));
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    l->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    l->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    return l;
}

// One line of the card: icon, label, value and buttons. Where the value
// does not fit beside the label it takes a line of its own below them, so a
// revealed password stays whole in a narrow window. The widest text the
// value can show decides, so that revealing does not move the rows.
class CredentialRow : public QWidget {
public:
    CredentialRow(const QString &icon, const QString &label, QLabel *value, const QList<QToolButton *> &buttons,
                  const QStringList &texts)
        : m_icon(new ui::IconLabel(icon, 18, theme::white(0.54))), m_label(mutedLabel(label)), m_value(value),
          m_buttons(buttons), m_texts(texts)
    {
        for (QWidget *w : parts())
            w->setParent(this);
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override
    {
        return fits(width) ? lineHeight() : 2 * lineHeight();
    }
    QSize sizeHint() const override { return {besideWidth(), lineHeight()}; }
    QSize minimumSizeHint() const override { return {headWidth() + buttonsWidth(), lineHeight()}; }

protected:
    void resizeEvent(QResizeEvent *) override { place(); }

private:
    static constexpr int kGap = 8;

    QList<QWidget *> parts() const
    {
        QList<QWidget *> all{m_icon, m_label, m_value};
        for (QToolButton *b : m_buttons)
            all << b;
        return all;
    }
    int lineHeight() const
    {
        int h = 0;
        for (QWidget *w : parts())
            h = qMax(h, w->sizeHint().height());
        return h;
    }
    int headWidth() const { return m_icon->sizeHint().width() + kGap + m_label->sizeHint().width(); }
    int buttonsWidth() const
    {
        int w = 0;
        for (QToolButton *b : m_buttons)
            w += kGap + b->sizeHint().width();
        return w;
    }
    int valueWidth() const
    {
        m_value->ensurePolished(); // its face comes from a style sheet
        const QFontMetrics fm(m_value->font());
        int w = 0;
        for (const QString &t : m_texts)
            w = qMax(w, fm.horizontalAdvance(t));
        return w + 2;
    }
    int besideWidth() const { return headWidth() + kGap + valueWidth() + buttonsWidth(); }
    bool fits(int width) const { return besideWidth() <= width; }

    void place()
    {
        const int h = lineHeight();
        const bool beside = fits(width());
        auto centred = [h](QWidget *w, int x, int top) {
            const QSize s = w->sizeHint();
            w->setGeometry(x, top + (h - s.height()) / 2, s.width(), s.height());
        };
        centred(m_icon, 0, 0);
        const int labelX = m_icon->sizeHint().width() + kGap;
        centred(m_label, labelX, 0);
        int right = width();
        for (int i = int(m_buttons.size()) - 1; i >= 0; --i) {
            right -= m_buttons.at(i)->sizeHint().width();
            centred(m_buttons.at(i), right, 0);
            right -= kGap;
        }
        if (beside) {
            const int left = labelX + m_label->sizeHint().width() + kGap;
            m_value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            m_value->setGeometry(left, 0, qMax(0, right - left), h);
        } else {
            m_value->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
            m_value->setGeometry(labelX, h, qMax(0, width() - labelX), h);
        }
    }

    QWidget *m_icon;
    QLabel *m_label;
    QLabel *m_value;
    QList<QToolButton *> m_buttons;
    QStringList m_texts;
};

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
        m_copyUser = iconButton(QStringLiteral("content_copy"), QStringLiteral("Benutzer kopieren"), "copyUser");
        col->addWidget(new CredentialRow(QStringLiteral("person"), QStringLiteral("Benutzer"),
                                         valueLabel(m_username, "credentialsUser"), {m_copyUser}, {m_username}));

        m_passwordLabel = valueLabel(m_shown ? m_password : kMask, "credentialsPassword");
        // Not selectable: the label's own copy (Ctrl+C, its menu, a drag) and
        // the X11 mouse selection would hand the password out unmarked and
        // for good. The copy button is the one way, as a secret.
        m_passwordLabel->setTextInteractionFlags(Qt::NoTextInteraction);
        // Passwords are read character by character: l, I and 1 must differ.
        theme::useMonospace(m_passwordLabel, 14);
        m_reveal = iconButton(m_shown ? QStringLiteral("visibility_off") : QStringLiteral("visibility"),
                              m_shown ? QStringLiteral("Passwort verbergen") : QStringLiteral("Passwort anzeigen"),
                              "revealPassword");
        m_copyPassword = iconButton(QStringLiteral("content_copy"), QStringLiteral("Passwort kopieren"), "copyPassword");
        col->addWidget(new CredentialRow(QStringLiteral("vpn_key"), QStringLiteral("Passwort"), m_passwordLabel,
                                         {m_reveal, m_copyPassword}, {kMask, m_password}));

        const QString user = m_username;
        const QString password = m_password;
        connect(m_copyUser, &QToolButton::clicked, this, [user] {
            QGuiApplication::clipboard()->setText(user);
            ui::showToast(QStringLiteral("Benutzer kopiert"));
        });
        // The real password, also while it is masked; as a secret, so it does
        // not stay on the clipboard or in a clipboard manager's history.
        connect(m_copyPassword, &QToolButton::clicked, this, [password] {
            ui::copySecret(password);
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
