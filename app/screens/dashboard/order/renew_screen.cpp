/*
 * Shows what renewing the current product for a chosen number of days would cost and what balance
 * would be left, then sends the renewal. A chip group sets m_days, and each change of period or of
 * the product's expiry, price or balance runs rebuild(), which refills every row from the static
 * helpers. Prices are worked out in whole cents so the price row and the balance-after row agree.
 * _submit() runs the renewal through screens::write. A refusal goes to offerTopUp(), whose alert
 * can open the top-up screen and reappears when the user comes back.
 */
#include "screens/dashboard/order/renew_screen.h"

#include "constants.h"
#include "main.h"
#include "screens/destinations.h"
#include "screens/screen_cycle.h"
#include "tavrel.h"
#include "theme/app_theme.h"
#include "ui/controls.h"
#include "ui/elided_label.h"
#include "ui/money.h"
#include "ui/navigator.h"
#include "ui/overlays.h"
#include "ui/spinner.h"
#include "widget/info_row.h"
#include "widget/inset_card.h"

#include <QFrame>
#include <QLabel>
#include <QRegularExpression>
#include <QTimeZone>
#include <QVBoxLayout>

#include <cmath>

namespace {

// A fixed-height empty spacer. Its result is kept when a gap must be hidden together with the row
// below it.
QWidget *gap(int height)
{
    auto *w = new QWidget;
    w->setFixedHeight(height);
    return w;
}

} // namespace

// The chip labels follow this order, so a chip's index picks its period here.
const QList<int> RenewScreen::kPeriods{7, 30, 60, 90};

// The monthly price is spread over 30 days and rounded once to whole cents. For example, 9.99 for
// 7 days gives 9.99 / 30 × 7 × 100 = 233.1, which is 233 cents.
qint64 RenewScreen::_priceCents(double monthlyPrice, int days)
{
    return std::llround(monthlyPrice / 30.0 * days * 100.0);
}

qint64 RenewScreen::_remainingCents(double balance, double monthlyPrice, int days)
{
    // The balance is rounded to cents on its own, so the subtraction is exact integer arithmetic.
    // A balance of 5.00 against the 233 cents above leaves 500 − 233 = 267, and a negative result
    // means the balance does not cover the period.
    return std::llround(balance * 100.0) - _priceCents(monthlyPrice, days);
}

std::optional<QDateTime> RenewScreen::parseInstant(const QString &text)
{
    // Extended (2025-01-31T12:00:00) or basic (20250131T120000) form, with an
    // optional fraction and zone; a date alone is midnight.
    static const QRegularExpression iso(QStringLiteral(
        "^(\\d{4})(-?)(\\d{2})\\2(\\d{2})"
        "(?:[Tt ](\\d{2})(?::?(\\d{2})(?::?(\\d{2})(?:[.,](\\d+))?)?)?"
        "(Z|z|[+-]\\d{2}(?::?\\d{2})?)?)?$"));
    // Capture 2 holds the date separator, and the back-reference makes the month–day separator
    // match it, so "2025-0131" is refused. Captures 5 to 8 are hour, minute, second and fraction,
    // and capture 9 is the zone.
    const QRegularExpressionMatch m = iso.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    const QDate date(m.captured(1).toInt(), m.captured(3).toInt(), m.captured(4).toInt());
    if (!date.isValid())
        return std::nullopt;
    int hour = 0, minute = 0, second = 0, ms = 0;
    if (m.hasCaptured(5)) {
        hour = m.captured(5).toInt();
        minute = m.hasCaptured(6) ? m.captured(6).toInt() : 0;
        second = m.hasCaptured(7) ? m.captured(7).toInt() : 0;
        // The fraction is padded and cut to milliseconds: "5" becomes "500", which is 500 ms, and
        // "123456" becomes "123".
        if (m.hasCaptured(8))
            ms = (m.captured(8) + QStringLiteral("00")).left(3).toInt();
    }
    bool endOfDay = false;
    // 24:00:00 is midnight of the next day. Any other hour 24, such as 24:30, stays at 24 and
    // makes the QTime below invalid.
    if (hour == 24 && minute == 0 && second == 0 && ms == 0) {
        hour = 0;
        endOfDay = true;
    }
    if (second == 60)
        second = 59; // a leap second
    const QTime time(hour, minute, second, ms);
    if (!time.isValid())
        return std::nullopt;
    // Without a zone the text is UTC: local time would shift across a DST change.
    QDateTime instant(date, time, QTimeZone::utc());
    if (endOfDay)
        instant = instant.addDays(1);
    const QString zone = m.captured(9);
    // An absent zone, Z or z leaves the instant in UTC.
    if (!zone.isEmpty() && zone != QLatin1String("Z") && zone != QLatin1String("z")) {
        const QString digits = QString(zone).remove(QLatin1Char(':'));
        const int hours = digits.mid(1, 2).toInt();
        // "+05" has no minutes part, so the digits are "+05" of size 3 and the minutes count as 0.
        const int minutes = digits.size() > 3 ? digits.mid(3, 2).toInt() : 0;
        if (hours > 23 || minutes > 59)
            return std::nullopt;
        const int offset = (hours * 60 + minutes) * 60;
        // The text was read as if it were UTC, so the offset is undone. For example, 12:00+02:00
        // gives digits "+0200" and an offset of 7200 s, so the instant becomes 10:00 UTC.
        instant = instant.addSecs(zone.startsWith(QLatin1Char('+')) ? -offset : offset);
    }
    return instant;
}

std::optional<QString> RenewScreen::_newExpiry(const QString &expire, int days)
{
    const std::optional<QDateTime> instant = parseInstant(expire);
    if (!instant)
        return std::nullopt;
    // Whole 24-hour steps on a UTC instant; the qint64 cast keeps days × 86400 from overflowing
    // int. For example, "2025-01-31" with 30 days gives 2025-03-02 at midnight UTC.
    return instant->addSecs(qint64(days) * 86400).toString(Qt::ISODate);
}

RenewScreen::RenewScreen(QWidget *parent) : ui::Page(QStringLiteral("Produkt verlängern"), parent)
{
    setObjectName(QStringLiteral("renewScreen"));
    QVBoxLayout *v = content();
    v->setSpacing(0);

    v->addWidget(_sectionLabel(QStringLiteral("Zeitraum")));
    QStringList labels;
    for (int d : kPeriods)
        labels << QString::number(d) + QStringLiteral(" Tage");
    // With m_days at 30 the starting chip is index 1. A value not in kPeriods would give -1, which
    // the handler below ignores.
    m_periods = new ui::ChoiceChipGroup(labels, int(kPeriods.indexOf(m_days)));
    m_periods->setObjectName(QStringLiteral("renewPeriods"));
    v->addWidget(m_periods);
    connect(m_periods, &ui::ChoiceChipGroup::selected, this, [this](int index) {
        if (index < 0)
            return;
        m_days = kPeriods.at(index);
        rebuild();
    });

    v->addSpacing(24);
    v->addWidget(_sectionLabel(QStringLiteral("Übersicht")));
    auto *rows = new QWidget;
    auto *col = new QVBoxLayout(rows);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    m_expiry = new InfoRow(QStringLiteral("event"), QStringLiteral("Läuft aus am"), QString());
    m_expiry->setObjectName(QStringLiteral("renewExpiry"));
    col->addWidget(m_expiry);
    // Kept in a field so rebuild() can hide it together with the new-expiry row.
    m_newExpiryGap = gap(10);
    col->addWidget(m_newExpiryGap);
    m_newExpiry = new InfoRow(QStringLiteral("event_available"), QStringLiteral("Neues Ablaufdatum"), QString());
    m_newExpiry->setObjectName(QStringLiteral("renewNewExpiry"));
    col->addWidget(m_newExpiry);
    col->addWidget(gap(10));
    m_price = new InfoRow(QStringLiteral("euro"), QStringLiteral("Verlängerungspreis"), QString());
    m_price->setObjectName(QStringLiteral("renewPrice"));
    col->addWidget(m_price);
    auto *dividerBox = new QWidget;
    dividerBox->setFixedHeight(24);
    auto *dividerCol = new QVBoxLayout(dividerBox);
    dividerCol->setContentsMargins(0, 0, 0, 0);
    auto *divider = new QFrame;
    divider->setProperty("role", "divider");
    dividerCol->addWidget(divider, 0, Qt::AlignVCenter);
    col->addWidget(dividerBox);
    m_balance = new InfoRow(QStringLiteral("account_balance_wallet"), QStringLiteral("Aktuelles Guthaben"), QString());
    m_balance->setObjectName(QStringLiteral("renewBalance"));
    col->addWidget(m_balance);
    col->addWidget(gap(10));
    m_remaining = new InfoRow(QStringLiteral("account_balance_wallet"), QStringLiteral("Guthaben danach"),
                              QString());
    m_remaining->setObjectName(QStringLiteral("renewRemaining"));
    col->addWidget(m_remaining);
    auto *card = new InsetCard(rows);
    // The page column has its own margins already.
    card->layout()->setContentsMargins(0, 0, 0, 0);
    v->addWidget(card);

    v->addSpacing(24);
    m_button = new ui::BusyButton(QStringLiteral("Jetzt kostenpflichtig verlängern"));
    m_button->setObjectName(QStringLiteral("renewSubmit"));
    m_button->setMinimumHeight(52);
    m_button->setAutoDefault(false);
    m_button->setFont(theme::font(theme::kBodyFamily, 600, 16));
    v->addWidget(m_button);
    connect(m_button, &QPushButton::clicked, this, [this] { _submit(); });
    v->addStretch(1);

    // tavrel can be null. The screen then shows an empty expiry and zero amounts, and _submit()
    // does nothing.
    if (tavrel) {
        connect(tavrel, &Tavrel::expireChanged, this, &RenewScreen::rebuild);
        connect(tavrel, &Tavrel::priceChanged, this, &RenewScreen::rebuild);
        connect(tavrel, &Tavrel::moneyChanged, this, &RenewScreen::rebuild);
    }
    // Fills every row once before any signal arrives.
    rebuild();
}

QWidget *RenewScreen::_sectionLabel(const QString &text)
{
    auto *box = new QWidget;
    auto *col = new QVBoxLayout(box);
    col->setContentsMargins(0, 8, 0, 8);
    auto *label = new QLabel(text);
    label->setFont(theme::font(theme::kBodyFamily, 600, 13));
    label->setStyleSheet(QStringLiteral("color: %1;").arg(theme::css(theme::white(0.54))));
    col->addWidget(label);
    return box;
}

// Runs again whenever the period, expiry, price or balance changes, and recomputes every row from
// scratch. The new-expiry row and its gap are hidden when the expiry does not parse.
void RenewScreen::rebuild()
{
    const QString expire = tavrel ? tavrel->expire.value() : QString();
    const double price = tavrel ? tavrel->price.value() : 0.0;
    const double money = tavrel ? tavrel->money.value() : 0.0;
    m_expiry->valueLabel()->setText(formatGermanDate(expire));
    const std::optional<QString> next = _newExpiry(expire, m_days);
    m_newExpiryGap->setVisible(next.has_value());
    m_newExpiry->setVisible(next.has_value());
    m_newExpiry->valueLabel()->setText(next ? formatGermanDate(*next) : QString());
    // Shown from the rounded cents so that it matches the remaining amount computed from the same
    // cents.
    m_price->valueLabel()->setText(ui::formatMoney(double(_priceCents(price, m_days)) / 100.0));
    m_balance->valueLabel()->setText(ui::formatMoney(money));
    const qint64 remaining = _remainingCents(money, price, m_days);
    m_remaining->valueLabel()->setText(ui::formatMoney(double(remaining) / 100.0));
    // A negative remainder means the balance is short, and it is shown in red.
    m_remaining->valueLabel()->setColor(remaining < 0 ? theme::kRed : theme::kWhite);
}

QCoro::Task<void> RenewScreen::_submit()
{
    // m_busy is set through the busy callback while a renewal runs, so a second press during it
    // returns here.
    if (m_busy || !tavrel)
        co_return;
    const QString id = tavrel->productId.value();
    const QString type = product_type::name(tavrel->productType.value());
    // Product, type and days are copied before the await, so a period changed while the request
    // runs does not alter it.
    const int days = m_days;
    // A refusal offers the top-up in place of the plain error alert.
    const screens::Owner owner(this, [this] { return isOpen(); }, [this](const QString &text) { offerTopUp(text); });
    auto renewing = screens::write(
        owner, busy([this](bool on) {
            m_busy = on;
            m_button->setBusy(on);
        }),
        [id, type, days](Tavrel &t) {
            // Run inside the write just before the renewal request.
            t.suppressNextPushDialog();
            return t.renewService(id, type, days);
        },
        QStringLiteral("Verlängerung nicht möglich."), screens::ErrorText::order);
    const auto renewed = co_await renewing;
    if (!renewed.ok())
        co_return;
    // tavrel is checked again because the screen resumes here only after the await.
    if (tavrel) {
        tavrel->getProfileData();
        tavrel->getProductData(id, type);
        tavrel->getProducts();
    }
    ui::AlertOptions o;
    o.type = ui::AlertType::Success;
    o.title = QStringLiteral("Erfolgreich");
    o.text = QStringLiteral("Dein Produkt wurde erfolgreich verlängert.");
    // Confirming the success alert closes it and leaves this screen.
    o.onConfirmWithHandle = ui::closeAndGoBack();
    ui::showAlert(o);
}

void RenewScreen::offerTopUp(const QString &text)
{
    ui::AlertOptions o;
    o.type = ui::AlertType::Error;
    o.title = QStringLiteral("Fehler");
    o.text = text;
    o.confirmText = QStringLiteral("Guthaben aufladen");
    o.confirmColor = QColor(Qt::black);
    // The top-up opens over the alert, which waits behind it: it is hidden
    // while another screen is on top and shows again on return.
    o.onConfirmWithHandle = [](ui::DialogHandle &handle) {
        if (QWidget *layer = handle.widget())
            layer->hide();
        if (!pushDestination(Destination::charge))
            if (QWidget *layer = handle.widget())
                layer->show();
    };
    const ui::Dialog dialog = ui::showAlert(o);
    if (!dialog)
        return;
    QPointer<RenewScreen> self(this);
    QPointer<ui::DialogHandle> handle(dialog.get());
    // The dialog is the context object, so this connection ends when the dialog is destroyed; the
    // QPointers catch the screen or the handle going away first.
    connect(&ui::Navigator::instance(), &ui::Navigator::currentChanged, dialog.get(), [self, handle](QWidget *now) {
        if (!handle || !handle->isOpen() || !handle->widget())
            return;
        // Once the renew screen has left the navigator, the hidden alert has nothing to return to,
        // so it is closed.
        if (!self || !ui::Navigator::instance().isOpen(self)) {
            handle->close();
            return;
        }
        // Brings the alert back only when the renew screen is on top again and the alert was
        // hidden by the top-up.
        if (now == self && handle->widget()->isHidden()) {
            handle->widget()->show();
            handle->widget()->raise();
            handle->widget()->setFocus(Qt::OtherFocusReason);
        }
    });
}
