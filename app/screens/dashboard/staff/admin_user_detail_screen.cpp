/*
 * Shows one customer account to staff, loaded through Tavrel into _user and guarded by the
 * _loading and _error flags. _load marks the ObjectView as loading, awaits getAdminUserDetail,
 * drops the reply if the screen is gone or a newer load has started, and then calls render()
 * again. render() sets the title from the names and rebuilds the scroll content each time: an info
 * card, the active products and the recent tickets. Tapping a ticket box pushes the staff ticket
 * conversation. The free functions adminBalanceText and adminProductIcon are declared in the
 * header so code outside this screen can call them.
 */
#include "screens/dashboard/staff/admin_user_detail_screen.h"

#include "api/reply.h"
#include "constants.h"
#include "main.h"
#include "screens/dashboard/components/ticket_status_presentation.h"
#include "screens/dashboard/staff/admin_ticket_detail_screen.h"
#include "screens/screen_cycle.h"
#include "tavrel.h"
#include "theme/app_theme.h"
#include "theme/icons.h"
#include "ui/elided_label.h"
#include "ui/flat_app_bar.h"
#include "ui/list_view.h"
#include "ui/navigator.h"
#include "ui/object_view.h"
#include "ui/plain_text.h"
#include "widget/info_row.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

namespace {

// Plain text format, so names and values from the server are shown as typed and never read as rich
// text.
QLabel *plainLabel(const QString &text = {})
{
    auto *label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    return label;
}

QLabel *iconLabel(const QString &icon, const QColor &color, int size)
{
    auto *label = new QLabel;
    label->setPixmap(icons::icon(icon, color, size).pixmap(size, size));
    // A fixed size equal to the pixmap keeps layouts from stretching the icon's cell.
    label->setFixedSize(size, size);
    return label;
}

QLabel *caption(const QString &text)
{
    QLabel *label = plainLabel(text);
    label->setFont(theme::font(theme::kBodyFamily, 600, 13));
    // The grey comes from the theme's white at 54% opacity, the same shade the product status line
    // uses.
    label->setStyleSheet(QStringLiteral("color: %1;").arg(theme::css(theme::white(0.54))));
    return label;
}

QFrame *box()
{
    // The "card" role property is the styling hook; no layout is set here, so each caller adds its
    // own.
    auto *frame = new QFrame;
    frame->setProperty("role", "card");
    return frame;
}

// A recent ticket's box: the whole box opens the ticket.
class TappableBox : public QFrame {
public:
    // m_onTap runs synchronously from the event handlers below and must be callable; an empty
    // function would throw on the first tap.
    explicit TappableBox(std::function<void()> onTap) : m_onTap(std::move(onTap))
    {
        setProperty("role", "card");
        setCursor(Qt::PointingHandCursor);
        // From the keyboard only, as the buttons: a click leaves no ring behind.
        setFocusPolicy(Qt::TabFocus);
    }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // The tap fires only when the left button is released inside the box, so a press dragged
        // outside is cancelled. The base handler is not called.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            m_onTap();
    }
    void keyPressEvent(QKeyEvent *event) override
    {
        // Return, Enter and Space are consumed as a tap. Every other key goes to QFrame, so Tab
        // still moves focus.
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) {
            m_onTap();
            return;
        }
        QFrame::keyPressEvent(event);
    }

private:
    std::function<void()> m_onTap;
};

// Returns a reference either into user or to a function-local static empty array, so it stays
// valid as long as user does. A missing key and a value that is not an array both give the empty
// list.
const api::Json &listOf(const api::Json &user, const char *key)
{
    static const api::Json empty = api::Json::array();
    const auto it = user.find(key);
    return it != user.end() && it->is_array() ? *it : empty;
}

} // namespace

// If amountOf reads the text "12.5" as 12.5, the result is "12.50€". A non-object user, a missing
// balance or a text that amountOf rejects each give "0.00€".
QString adminBalanceText(const nlohmann::ordered_json &user)
{
    const std::optional<QString> text = user.is_object() ? api::optionalTextOf(user, "balance") : std::nullopt;
    const double value = text ? api::amountOf(*text).value_or(0.0) : 0.0;
    return QString::number(value, 'f', 2) + QStringLiteral("€");
}

QString adminProductIcon(const QString &type)
{
    if (type == QLatin1String("kvm"))
        return QStringLiteral("computer");
    if (type == QLatin1String("paperless"))
        return QStringLiteral("description");
    if (type == QLatin1String("gameserver"))
        return QStringLiteral("sports_esports");
    if (type == QLatin1String("domain"))
        return QStringLiteral("language");
    if (type == QLatin1String("matrix"))
        return QStringLiteral("forum");
    // Any other type, including an empty one, falls back to this icon.
    return QStringLiteral("dns");
}

AdminUserDetailScreen::AdminUserDetailScreen(QString id, QWidget *parent)
    : ui::Page(Options{.title = QStringLiteral("Nutzer"), .maxWidth = 0, .scrolls = false,
                       .margins = QMargins(0, 0, 0, 0)},
               parent),
      userId(std::move(id))
{
    setObjectName(QStringLiteral("adminUserDetailScreen"));
    // The app bar title will carry the customer's name, so it is switched to plain text as well.
    if (auto *title = titleBar()->findChild<QLabel *>(QStringLiteral("appBarTitle")))
        title->setTextFormat(Qt::PlainText);

    m_area = new ui::RefreshScrollArea;
    m_area->setObjectName(QStringLiteral("adminUserDetail"));
    m_area->setFrameShape(QFrame::NoFrame);
    m_area->setWidgetResizable(true);
    m_area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_area->viewport()->setAutoFillBackground(false);
    // Loading, failed with "Erneut versuchen", or the user; only the newest
    // load's reply shows.
    m_view = new ui::ObjectView(m_area, QStringLiteral("Nutzer konnte nicht geladen werden."));
    m_failedLabel = m_view->messageLabel();
    m_failedLabel->setObjectName(QStringLiteral("adminUserFailed"));
    m_retry = m_view->retryButton();
    m_retry->setObjectName(QStringLiteral("adminUserRetry"));
    // Retry and pull to refresh both start a fresh _load. Their tasks are not awaited; _load
    // itself drops any reply that is not the latest.
    connect(m_view, &ui::ObjectView::retryRequested, this, [this] { _load(); });
    content()->addWidget(m_view, 1);
    connect(m_area, &ui::RefreshScrollArea::refreshRequested, this, [this] { _load(); });

    // _loading starts true, so this first render() only sets the default title and returns before
    // touching the view.
    render();
    _load();
}

QWidget *AdminUserDetailScreen::_infoRow(const QString &icon, const QString &label, const QString &value,
                                         const QColor &valueColor)
{
    auto *wrap = new QWidget;
    auto *v = new QVBoxLayout(wrap);
    v->setContentsMargins(0, 4, 0, 4);
    auto *row = new InfoRow(icon, label, value, valueColor);
    // The label becomes part of the object name, for example "adminUserRow_E-Mail", so each row
    // can be found by name.
    row->setObjectName(QStringLiteral("adminUserRow_") + label);
    v->addWidget(row);
    return wrap;
}

QWidget *AdminUserDetailScreen::_infoCard()
{
    // Precondition: _user holds a value. render() only builds the cards after checking this.
    const api::Json &u = *_user;
    QFrame *card = box();
    card->setObjectName(QStringLiteral("adminUserInfo"));
    auto *v = new QVBoxLayout(card);
    v->setContentsMargins(16, 12, 16, 12);
    v->setSpacing(0);
    v->addWidget(_infoRow(QStringLiteral("email"), QStringLiteral("E-Mail"), api::textOf(u, "email")));
    if (const std::optional<QString> company = api::optionalTextOf(u, "company_name")) // null is no company
        v->addWidget(_infoRow(QStringLiteral("business"), QStringLiteral("Firma"), *company));
    v->addWidget(_infoRow(QStringLiteral("badge"), QStringLiteral("Rolle"), api::textOf(u, "role")));
    v->addWidget(_infoRow(QStringLiteral("account_balance_wallet"), QStringLiteral("Guthaben"), adminBalanceText(u)));
    v->addWidget(_infoRow(QStringLiteral("calendar_today"), QStringLiteral("Registriert"),
                          formatGermanDate(api::optionalTextOf(u, "created_at"))));
    const auto banned = u.find("banned_at");
    // The account counts as banned when banned_at is present and not null. Its value itself is not
    // shown.
    const bool isBanned = banned != u.end() && !banned->is_null();
    v->addWidget(_infoRow(isBanned ? QStringLiteral("block") : QStringLiteral("check_circle"), QStringLiteral("Status"),
                          isBanned ? QStringLiteral("Gesperrt") : QStringLiteral("Aktiv"),
                          isBanned ? theme::kRed : theme::kGreen));
    return card;
}

QWidget *AdminUserDetailScreen::_productsCard()
{
    auto *wrap = new QWidget;
    wrap->setObjectName(QStringLiteral("adminUserProducts"));
    auto *v = new QVBoxLayout(wrap);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(8);
    // Each entry gets its own box. An entry that is not an object still gets one, with the
    // fallback icon and an empty name and status.
    const api::Json &products = listOf(*_user, "active_products");
    if (products.empty()) {
        QFrame *empty = box();
        auto *l = new QVBoxLayout(empty);
        l->setContentsMargins(16, 14, 16, 14);
        QLabel *text = plainLabel(QStringLiteral("Keine aktiven Produkte"));
        text->setProperty("muted", true);
        l->addWidget(text);
        v->addWidget(empty);
        return wrap;
    }
    for (const api::Json &p : products) {
        QFrame *item = box();
        item->setObjectName(QStringLiteral("adminUserProduct"));
        auto *row = new QHBoxLayout(item);
        row->setContentsMargins(14, 12, 14, 12);
        row->setSpacing(12);
        const QString type = p.is_object() ? api::textOf(p, "type") : QString();
        QLabel *icon = iconLabel(adminProductIcon(type), theme::kAccent, 18);
        // The object name repeats the icon's name, for example "productIcon_computer" for type
        // "kvm".
        icon->setObjectName(QStringLiteral("productIcon_") + adminProductIcon(type));
        row->addWidget(icon);
        auto *name = new ui::ElidedLabel(p.is_object() ? api::textOf(p, "name") : QString());
        name->setFont(theme::font(theme::kBodyFamily, 500, 14));
        row->addWidget(name, 1);
        QLabel *status = plainLabel(ui::oneLineText(p.is_object() ? api::textOf(p, "status") : QString()));
        status->setFont(theme::font(theme::kBodyFamily, 400, 12));
        status->setStyleSheet(QStringLiteral("color: %1;").arg(theme::css(theme::white(0.54))));
        row->addWidget(status);
        v->addWidget(item);
    }
    return wrap;
}

QWidget *AdminUserDetailScreen::_ticketsCard()
{
    auto *wrap = new QWidget;
    wrap->setObjectName(QStringLiteral("adminUserTickets"));
    auto *v = new QVBoxLayout(wrap);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(8);
    // Entries that are not objects still get a box, with an empty id, title and status.
    const api::Json &tickets = listOf(*_user, "recent_tickets");
    if (tickets.empty()) {
        QFrame *empty = box();
        auto *l = new QVBoxLayout(empty);
        l->setContentsMargins(16, 14, 16, 14);
        QLabel *text = plainLabel(QStringLiteral("Keine Tickets"));
        text->setProperty("muted", true);
        l->addWidget(text);
        v->addWidget(empty);
        return wrap;
    }
    for (const api::Json &t : tickets) {
        const QString id = t.is_object() ? api::textOf(t, "id") : QString();
        const QString status = t.is_object() ? ticketStatusOf(t) : QString();
        const QColor color = ticketStatusColor(status);
        // id is captured by value, so the box keeps working after _user is replaced. An entry
        // without an id opens a screen for the empty id.
        auto *item = new TappableBox([id] {
            // Its result is not used; this view does not reload on return.
            ui::Navigator::instance().pushScreen(new AdminTicketDetailScreen(id));
        });
        item->setObjectName(QStringLiteral("adminUserTicket_") + id);
        auto *row = new QHBoxLayout(item);
        row->setContentsMargins(14, 12, 14, 12);
        row->setSpacing(12);
        row->addWidget(iconLabel(QStringLiteral("confirmation_number"), color, 18));
        auto *title = new ui::ElidedLabel(t.is_object() ? api::textOf(t, "title") : QString());
        title->setFont(theme::font(theme::kBodyFamily, 500, 14));
        row->addWidget(title, 1);
        QLabel *statusText = plainLabel(ui::oneLineText(status));
        statusText->setObjectName(QStringLiteral("adminUserTicketStatus"));
        statusText->setFont(theme::font(theme::kBodyFamily, 400, 12));
        statusText->setStyleSheet(QStringLiteral("color: %1;").arg(theme::css(color)));
        row->addWidget(statusText);
        v->addWidget(item);
    }
    return wrap;
}

void AdminUserDetailScreen::render()
{
    QString title;
    if (_user)
        title = (api::textOf(*_user, "firstname") + QLatin1Char(' ') + api::textOf(*_user, "lastname")).trimmed();
    setTitle(title.isEmpty() ? QStringLiteral("Nutzer") : title);
    if (_loading)
        return; // the view shows its progress indicator from the load's start
    // This point is reached only when a load has finished, so the pull-to-refresh indicator stops
    // here for both success and failure.
    m_area->setRefreshing(false);
    // A missing user also counts as a failure, so the failure view shows with its "Erneut
    // versuchen" button.
    if (_error || !_user) {
        m_view->setFailed();
        return;
    }
    // Built anew per load: the view holds a few rows only.
    auto *detail = new QWidget;
    detail->setAutoFillBackground(false);
    auto *v = new QVBoxLayout(detail);
    v->setContentsMargins(16, 16, 16, 16);
    v->setSpacing(0);
    v->addWidget(_infoCard());
    v->addSpacing(16);
    v->addWidget(caption(QStringLiteral("Aktive Produkte")));
    v->addSpacing(8);
    v->addWidget(_productsCard());
    v->addSpacing(16);
    v->addWidget(caption(QStringLiteral("Letzte Tickets")));
    v->addSpacing(8);
    v->addWidget(_ticketsCard());
    v->addStretch(1);
    m_area->setWidget(detail); // deletes the previous one
    // m_detail is updated only after setWidget, so the test accessor always points at the widget
    // being shown.
    m_detail = detail;
    m_view->showContent();
}

QCoro::Task<void> AdminUserDetailScreen::_load()
{
    // alive is checked after the await; once it is null, the coroutine returns without touching
    // any member.
    const QPointer<QObject> alive = screens::lifetimeOf(this);
    // The number returned by setLoading identifies this load. If refresh is pulled twice, the
    // first reply finds isLatestLoad false on return and is dropped.
    const int load = m_view->setLoading();
    _loading = true;
    _error = false;
    render();
    const QString id = userId;
    QPointer<Tavrel> t(::tavrel);
    std::optional<api::Json> user;
    // If the Tavrel instance is gone, user stays empty and the screen shows the failure view.
    if (t)
        user = co_await t->getAdminUserDetail(id);
    if (!alive || !m_view->isLatestLoad(load))
        co_return;
    // A reply that is not a JSON object is treated like no reply, because the cards read fields
    // from it by key.
    if (user && !user->is_object())
        user.reset();
    _user = std::move(user);
    _error = !_user.has_value();
    _loading = false;
    render();
}
