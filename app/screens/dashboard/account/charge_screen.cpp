/*
 * Lets the customer top up the balance: type an amount or pick a quick amount, choose a payment
 * method, confirm the withdrawal consent, then press the button. aufladen validates these in turn,
 * asks the server through screens::write for a checkout address, and opens it in the platform's
 * in-app browser. Before opening, it arms a reload and records the balance. When the application
 * becomes active again, _pollForBalanceUpdate reloads the profile at each of balancePollDelays
 * until the balance differs, showing a progress line meanwhile. The chips and the amount field
 * keep each other in step, and the method tiles mirror m_methodKey.
 */
#include "screens/dashboard/account/charge_screen.h"

#include "constants.h"
#include "clock.h"
#include "engine/channels.h"
#include "main.h"
#include "screens/screen_cycle.h"
#include "platform/platform.h"
#include "screens/dashboard/components/email_verification_alert.h"
#include "screens/dashboard/components/withdrawal_consent_checkbox.h"
#include "screens/destinations.h"
#include "tavrel.h"
#include "theme/app_theme.h"
#include "theme/icons.h"
#include "ui/controls.h"
#include "ui/error_text.h"
#include "ui/input_field.h"
#include "ui/money.h"
#include "ui/navigator.h"
#include "ui/overlays.h"
#include "ui/unsaved_input.h"
#include "widget/icon_badge.h"

#include <QAbstractButton>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHostAddress>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QUrl>
#include <QVBoxLayout>

#include <cmath>

namespace {

// Colour for the confirm button of the top-up failure alert.
const QColor kGrey{0x9E, 0x9E, 0x9E};

// Alerts for a page that is no longer open are dropped, so an answer that arrives after the user
// has left shows nothing.
void alert(ui::Page *page, ui::AlertType type, const QString &title, const QString &text)
{
    if (!page->isOpen())
        return;
    ui::AlertOptions o;
    o.type = type;
    o.title = title;
    o.text = text;
    ui::showAlert(o);
}

// One payment method: a coloured square with the icon, and the name.
class MethodTile : public QPushButton {
public:
    // The tile is checkable so the selected method paints highlighted; a colour that does not
    // parse gives a transparent icon square.
    MethodTile(const PaymentMethod &method, QWidget *parent = nullptr)
        : QPushButton(method.name, parent), m_icon(method.icon), m_color(HexColor::fromHex(method.color))
    {
        setObjectName(QStringLiteral("methodTile"));
        setProperty("method", method.internalName);
        setCheckable(true);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
        setAttribute(Qt::WA_Hover);
    }
    bool hasHeightForWidth() const override { return true; }
    // Height follows width and never drops below 52: a width of 180 gives 64, and a width of 100
    // gives 35, so 52.
    int heightForWidth(int width) const override { return qMax(52, int(width / 2.8)); }
    QSize sizeHint() const override { return {180, heightForWidth(180)}; }
    QSize minimumSizeHint() const override { return {100, 52}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The box is inset by half of the 1.5 pixel border so the stroke is not clipped at the
        // edges.
        const QRectF box = QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75);
        QPainterPath path;
        path.addRoundedRect(box, 14, 14);
        if (isChecked()) {
            p.fillPath(path, theme::withOpacity(theme::kAccent, 0.15));
            p.setPen(QPen(theme::kAccent, 1.5));
            p.drawPath(path);
        } else {
            p.fillPath(path, theme::kSurface);
        }
        // Hover and press lay a white wash over either fill, stronger while pressed.
        if (underMouse() || isDown())
            p.fillPath(path, theme::white(isDown() ? 0.08 : 0.04));
        // The focus ring is drawn after the fills so keyboard focus shows on checked and unchecked
        // tiles alike.
        if (hasFocus()) {
            p.setPen(QPen(theme::withOpacity(theme::kAccent, 0.8), 2));
            p.drawPath(path);
        }
        const int square = 32;
        // The 32 pixel icon square is centred vertically: a height of 64 puts it at y 16.
        const QRect icon(12, (height() - square) / 2, square, square);
        p.setPen(Qt::NoPen);
        p.setBrush(m_color);
        p.drawRoundedRect(icon, 8, 8);
        icons::paint(p, icon, m_icon, theme::kWhite, 18);
        const QFont f = theme::font(theme::kBodyFamily, 600, 14);
        p.setFont(f);
        p.setPen(theme::kWhite);
        // The icon square ends at x 43, so the text starts at 54 and stops 12 short of the right
        // edge: a 180 wide tile leaves 114 pixels for the elided name.
        const QRect textRect(icon.right() + 11, 0, width() - icon.right() - 11 - 12, height());
        p.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter,
                   QFontMetrics(f).elidedText(text(), Qt::ElideRight, textRect.width()));
    }

private:
    QString m_icon;
    QColor m_color;
};

// A fixed text at the right end inside a field.
class SuffixLabel : public QLabel {
public:
    // As a child of the field the label moves with it, and the field's resize events are filtered
    // to keep it in place.
    SuffixLabel(const QString &text, QLineEdit *field) : QLabel(text, field)
    {
        setObjectName(QStringLiteral("chargeAmountSuffix"));
        setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(theme::css(theme::white(0.54))));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        field->installEventFilter(this);
        place();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Only the parent's resizes matter; every event is still passed on.
        if (watched == parent() && event->type() == QEvent::Resize)
            place();
        return QLabel::eventFilter(watched, event);
    }

private:
    void place()
    {
        const QWidget *field = parentWidget();
        // The label is 16 wide and sits 28 from the right edge, the area that the amount field's
        // 24 pixel right text margin keeps clear of typed text.
        setGeometry(field->width() - 28, 0, 16, field->height());
    }
};

bool isLoopbackHost(const QString &host)
{
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

} // namespace

QColor HexColor::fromHex(const QString &hex)
{
    QString text = hex;
    // Six or seven characters, with or without '#', get an opaque alpha in front: "#27346A"
    // becomes "ff#27346A", then "ff27346A" once the hash is removed, which is read as ARGB.
    if (text.size() == 6 || text.size() == 7)
        text.prepend(QStringLiteral("ff"));
    if (const qsizetype hash = text.indexOf(QLatin1Char('#')); hash >= 0)
        text.remove(hash, 1);
    bool ok = false;
    const quint32 value = text.toUInt(&ok, 16);
    // Text that is not hexadecimal gives transparent.
    if (!ok)
        return QColor(Qt::transparent);
    return QColor::fromRgba(value);
}

// The chip order follows this list: chip i is labelled with entry i followed by €.
const QList<int> ChargeScreen::kQuickAmounts{10, 25, 50, 100, 250};

const QList<PaymentMethod> &ChargeScreen::allPaymentMethods()
{
    // Built once on the first call and shared from then on.
    static const QList<PaymentMethod> methods{
        {QStringLiteral("PayPal"), QStringLiteral("paypal"), QStringLiteral("account_balance_wallet"),
         QStringLiteral("#27346A")},
        {QStringLiteral("Überweisung"), QStringLiteral("banktransfer"), QStringLiteral("account_balance"),
         QStringLiteral("#66CDE7")},
        {QStringLiteral("PaySafeCard"), QStringLiteral("paysafecard"), QStringLiteral("card_giftcard"),
         QStringLiteral("#008AC9")},
        {QStringLiteral("Kreditkarte"), QStringLiteral("creditcard"), QStringLiteral("credit_card"),
         QStringLiteral("#000066")},
        {QStringLiteral("iDEAL"), QStringLiteral("ideal"), QStringLiteral("account_balance"),
         QStringLiteral("#CC0066")},
        {QStringLiteral("EPS"), QStringLiteral("eps"), QStringLiteral("euro"), QStringLiteral("#BA0869")},
        {QStringLiteral("Pay by Bank"), QStringLiteral("paybybank"), QStringLiteral("account_balance"),
         QStringLiteral("#0A0A0A")},
        {QStringLiteral("Apple Pay"), QStringLiteral("applepay"), QStringLiteral("phone_iphone"),
         QStringLiteral("#000000")},
    };
    return methods;
}

QList<PaymentMethod> ChargeScreen::paymentMethods()
{
    // Apple Pay is filtered out, leaving seven of the eight methods in their listed order. The
    // tile grid and selectMethod both index this list, so it must stay in the same order.
    QList<PaymentMethod> offered;
    for (const PaymentMethod &m : allPaymentMethods())
        if (m.internalName != QLatin1String("applepay"))
            offered << m;
    return offered;
}

std::optional<double> ChargeScreen::parseAmount(const QString &text)
{
    // Plain decimals only: the text goes to the server as typed, and forms
    // like "1e2", "inf" or "0x10" may be read differently there.
    static const QRegularExpression plain(QStringLiteral("^(?:\\d+(?:\\.\\d*)?|\\.\\d+)$"));
    // A comma counts as the decimal mark and surrounding spaces are dropped: " 12,50 " becomes
    // "12.50" and parses as 12.5. "12." and ".5" pass, while "1,000.5" becomes "1.000.5" and
    // fails.
    const QString normalised = QString(text).replace(QLatin1Char(','), QLatin1Char('.')).trimmed();
    if (!plain.match(normalised).hasMatch())
        return std::nullopt;
    bool ok = false;
    const double value = normalised.toDouble(&ok);
    // A digit string too long for a double gives no finite value and is refused as well.
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

bool ChargeScreen::isCheckoutAddress(const QString &address)
{
    const QUrl url(address, QUrl::StrictMode);
    // The address must be absolute, name a host and carry no user name or password.
    if (!url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https"))
        return true;
    return scheme == QLatin1String("http") && isLoopbackHost(url.host());
}

ChargeScreen::ChargeScreen(QWidget *parent)
    : ui::Page(Options{.title = QStringLiteral("Guthaben Aufladen"), .margins = QMargins(16, 16, 16, 16)}, parent)
{
    setObjectName(QStringLiteral("chargeScreen"));
    QVBoxLayout *v = content();
    v->setSpacing(0);

    // 1. The balance reload's progress line.
    m_checkingBox = new QWidget;
    m_checkingBox->setObjectName(QStringLiteral("chargeChecking"));
    auto *checking = new QVBoxLayout(m_checkingBox);
    checking->setContentsMargins(0, 0, 0, 16);
    checking->setSpacing(8);
    auto *bar = new QProgressBar;
    // A range of 0 to 0 turns the bar into a busy indicator with no percentage.
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    bar->setFixedHeight(3);
    bar->setStyleSheet(QStringLiteral("QProgressBar { background: %1; border: none; }"
                                      "QProgressBar::chunk { background: %2; }")
                           .arg(theme::css(theme::withOpacity(theme::kAccent, 0.2)), theme::css(theme::kAccent)));
    checking->addWidget(bar);
    auto *checkingText = new QLabel(QStringLiteral("Zahlung wird überprüft, Guthaben wird aktualisiert..."));
    checkingText->setObjectName(QStringLiteral("chargeCheckingText"));
    checkingText->setWordWrap(true);
    checkingText->setProperty("muted", true);
    checking->addWidget(checkingText);
    // Stays hidden until setChecking(true) is called.
    m_checkingBox->hide();
    v->addWidget(m_checkingBox);

    // 2. The balance.
    auto *balanceBox = new QFrame;
    balanceBox->setObjectName(QStringLiteral("chargeBalanceBox"));
    balanceBox->setProperty("role", "card");
    auto *balanceRow = new QHBoxLayout(balanceBox);
    balanceRow->setContentsMargins(16, 16, 16, 16);
    balanceRow->setSpacing(12);
    balanceRow->addWidget(new IconBadge(QStringLiteral("account_balance_wallet"), theme::kAccent, 40));
    auto *balanceCol = new QVBoxLayout;
    balanceCol->setSpacing(2);
    auto *caption = new QLabel(QStringLiteral("Aktuelles Guthaben"));
    caption->setFont(theme::font(theme::kBodyFamily, 400, 12));
    caption->setStyleSheet(QStringLiteral("color: %1;").arg(theme::css(theme::white(0.54))));
    balanceCol->addWidget(caption);
    m_balance = new QLabel;
    m_balance->setObjectName(QStringLiteral("chargeBalance"));
    m_balance->setFont(theme::font(theme::kBodyFamily, 700, 20));
    balanceCol->addWidget(m_balance);
    balanceRow->addLayout(balanceCol, 1);
    v->addWidget(balanceBox);
    // The balance is shown at once and again on each moneyChanged; without tavrel it reads 0.
    auto showBalance = [this] { m_balance->setText(ui::formatMoney(tavrel ? tavrel->money.value() : 0.0)); };
    showBalance();
    if (tavrel)
        connect(tavrel, &Tavrel::moneyChanged, this, showBalance);
    v->addSpacing(24);

    // 3. The amount.
    v->addWidget(_sectionLabel(QStringLiteral("Betrag")));
    m_amount = new ui::InputField;
    m_amount->setObjectName(QStringLiteral("chargeAmount"));
    // The placeholder shows the same range that aufladen enforces.
    m_amount->setPlaceholderText(QStringLiteral("%1 \u2013 %2").arg(kMinAmount).arg(kMaxAmount));
    m_amount->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    m_amount->addAction(icons::icon(QStringLiteral("euro"), theme::white(0.54), 20), QLineEdit::LeadingPosition);
    // The label is owned by the field and keeps itself in place, so no pointer to it is kept.
    new SuffixLabel(QStringLiteral("€"), m_amount);
    m_amount->setTextMargins(0, 0, 24, 0);
    v->addWidget(m_amount);
    v->addSpacing(12);

    // 4. The quick amounts follow the text.
    QStringList labels;
    for (int a : kQuickAmounts)
        labels << QString::number(a) + QStringLiteral("€");
    // Starts with no chip selected.
    m_quick = new ui::ChoiceChipGroup(labels, -1);
    m_quick->setObjectName(QStringLiteral("chargeQuickAmounts"));
    v->addWidget(m_quick);
    connect(m_quick, &ui::ChoiceChipGroup::selected, this, [this](int index) {
        // Deselecting reports -1 and leaves the typed text alone. A chip sets the field, whose
        // textChanged then runs syncQuickAmounts and selects that same chip again.
        if (index >= 0)
            m_amount->setText(QString::number(kQuickAmounts.at(index)));
    });
    connect(m_amount, &QLineEdit::textChanged, this, [this] { syncQuickAmounts(); });
    v->addSpacing(24);

    // 5. The payment methods.
    v->addWidget(_sectionLabel(QStringLiteral("Zahlungsmethode")));
    auto *grid = new QGridLayout;
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(12);
    const QList<PaymentMethod> methods = paymentMethods();
    for (int i = 0; i < methods.size(); ++i) {
        auto *tile = new MethodTile(methods.at(i));
        // Two tiles per row: with seven methods, rows 0 to 2 are full and row 3 holds the seventh
        // tile alone in column 0.
        grid->addWidget(tile, i / 2, i % 2);
        m_tiles << tile;
        // The captured index is the tile's position in paymentMethods(), which selectMethod looks
        // up again.
        connect(tile, &QPushButton::clicked, this, [this, i] { selectMethod(i); });
    }
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    v->addLayout(grid);
    v->addSpacing(20);

    // 6. The consent.
    m_consentBox = new WithdrawalConsentCheckbox(m_consent, [this](bool value) {
        m_consent = value;
        m_consentBox->setValue(value);
    });
    v->addWidget(m_consentBox);
    v->addSpacing(20);

    // 7. and 8.
    m_topUp = new QPushButton(QStringLiteral("Guthaben aufladen"));
    m_topUp->setObjectName(QStringLiteral("chargeTopUpButton"));
    m_topUp->setMinimumHeight(48);
    m_topUp->setAutoDefault(false);
    v->addWidget(m_topUp);
    connect(m_topUp, &QPushButton::clicked, this, [this] { aufladen(); });
    v->addSpacing(8);
    m_voucher = new QPushButton(QStringLiteral("Gutschein einlösen"));
    m_voucher->setObjectName(QStringLiteral("chargeVoucherButton"));
    m_voucher->setProperty("kind", "text");
    m_voucher->setAutoDefault(false);
    v->addWidget(m_voucher, 0, Qt::AlignHCenter);
    connect(m_voucher, &QPushButton::clicked, this, [this] { _showRedeemVoucherDialog(); });
    v->addStretch(1);

    // Used to notice the return from the browser; without a QGuiApplication no balance reload
    // follows a checkout.
    if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        connect(app, &QGuiApplication::applicationStateChanged, this, &ChargeScreen::onApplicationStateChanged);
}

ChargeScreen::~ChargeScreen() = default;

QWidget *ChargeScreen::_sectionLabel(const QString &text)
{
    auto *box = new QWidget;
    auto *col = new QVBoxLayout(box);
    col->setContentsMargins(0, 0, 0, 8);
    auto *label = new QLabel(text);
    label->setFont(theme::font(theme::kBodyFamily, 600, 13));
    label->setStyleSheet(QStringLiteral("color: %1;").arg(theme::css(theme::white(0.54))));
    col->addWidget(label);
    return box;
}

void ChargeScreen::syncQuickAmounts()
{
    const QString text = m_amount->text();
    int selected = -1;
    // Only the exact text selects a chip: "25" selects the 25€ chip, while "25.0", "25,00" or "
    // 25" select none and clear the selection.
    for (int i = 0; i < kQuickAmounts.size(); ++i)
        if (text == QString::number(kQuickAmounts.at(i)))
            selected = i;
    m_quick->setSelectedIndex(selected);
}

void ChargeScreen::selectMethod(int index)
{
    const QList<PaymentMethod> methods = paymentMethods();
    // The index must be a valid position in the offered list, as the tile connections guarantee.
    m_methodName = methods.at(index).name;
    m_methodKey = methods.at(index).internalName;
    for (int i = 0; i < m_tiles.size(); ++i)
        m_tiles.at(i)->setChecked(methods.at(i).name == m_methodName);
}

void ChargeScreen::setChecking(bool checking)
{
    m_checking = checking;
    // The line is shown or hidden together with the flag.
    m_checkingBox->setVisible(checking);
    // The line stands above the balance, at the top; whoever paid from the
    // button further down would not see it, nor the balance change.
    if (checking && scrollArea())
        scrollArea()->verticalScrollBar()->setValue(0);
}

QCoro::Task<void> ChargeScreen::aufladen()
{
    const QString amountText = m_amount->text();
    const std::optional<double> amount = parseAmount(amountText);
    // Amount, method and consent are checked in that order; the first failure shows an alert and
    // nothing is sent.
    if (!amount || *amount < kMinAmount || *amount > kMaxAmount) {
        alert(this, ui::AlertType::Error, QStringLiteral("Ungültiger Betrag"),
              QStringLiteral("Bitte gib einen Betrag zwischen %1€ und %2€ ein.").arg(kMinAmount).arg(kMaxAmount));
        co_return;
    }
    if (m_methodKey.isEmpty()) {
        alert(this, ui::AlertType::Error, QStringLiteral("Zahlungsmethode fehlt"),
              QStringLiteral("Bitte wähle eine Zahlungsmethode aus."));
        co_return;
    }
    if (!m_consent) {
        alert(this, ui::AlertType::Error, QStringLiteral("Bestätigung fehlt"),
              QStringLiteral("Bitte bestätige, dass wir sofort mit der Leistung beginnen sollen."));
        co_return;
    }

    // The screen can close while the write or the browser launch is pending, and self is null
    // afterwards.
    QPointer<ChargeScreen> self(this);
    const QString method = m_methodKey;
    auto toppingUp = screens::write(
        screens::Owner(this, [this](const QString &text) { _showTopUpFailure(text); }), screens::noBusy(),
        [amountText, method](Tavrel &t) { return t.topUp(amountText, method, true); },
        QStringLiteral("Fehler beim Aufladen des Guthabens"), screens::ErrorText::order);
    const auto toppedUp = co_await toppingUp;
    if (!toppedUp.ok())
        co_return;
    // The amount went to the payment page: the link back after paying
    // replaces this screen without asking.
    ui::markInputSent(this);
    // Armed before the browser opens: the return to the app can come first.
    const int serial = ++m_checkout;
    // The serial taken just above marks this checkout, so a later top-up can be told apart when
    // this launch finishes.
    m_reloadArmed = true;
    // The poll compares the balance against this snapshot to see the payment arrive.
    m_balanceBefore = ::tavrel ? ::tavrel->money.value() : 0.0;
    const bool opened = co_await launchInBrowser(*toppedUp.result);
    if (!self)
        co_return;
    if (!opened) {
        // The reload is disarmed only if no later top-up has taken a newer serial meanwhile, so
        // that one's reload is not cancelled.
        if (serial == m_checkout)
            m_reloadArmed = false;
        alert(this, ui::AlertType::Error, QStringLiteral("Fehler"),
              QStringLiteral("Die Zahlungsseite konnte nicht geöffnet werden."));
    }
}

// A refusal for an unconfirmed address asks for the confirmation; any other
// failure leads back to the overview.
void ChargeScreen::_showTopUpFailure(const QString &text)
{
    const Tavrel *t = ::tavrel;
    // The unverified-address case takes precedence over the given text; its message comes from
    // ui::errorText with the order error and a fixed fallback.
    if (t && t->emailUnverified) {
        showEmailVerificationRequiredAlert(
            QPointer<QWidget>(this),
            ui::errorText(t->orderError, QStringLiteral("Bitte bestätige zuerst deine E-Mail-Adresse.")));
        return;
    }
    ui::AlertOptions o;
    o.type = ui::AlertType::Error;
    o.title = QStringLiteral("Fehler");
    o.text = text;
    o.confirmColor = kGrey;
    // Confirming drops the whole navigation stack and starts again from the main screen.
    o.onConfirm = [] { ui::Navigator::instance().replaceAll(createScreen(Destination::main)); };
    ui::showAlert(o);
}

QCoro::Task<bool> ChargeScreen::launchInBrowser(QString address)
{
    // The server's address is opened only if it passes isCheckoutAddress; otherwise the caller
    // treats it as a failed launch.
    if (!isCheckoutAddress(address))
        co_return false;
    const QVariantMap args{{QStringLiteral("url"), address},
                           {QStringLiteral("mode"), QStringLiteral("inAppWebView")}};
    const engine::MethodChannel opener = platform::channel(engine::channels::UrlOpener);
    const QString method = QStringLiteral("launch");
    const engine::MethodResult result = co_await opener.invoke(method, args);
    // Both a failed channel call and a launch that returns false count as not opened.
    co_return result.ok() && result.value.toBool();
}

void ChargeScreen::onApplicationStateChanged(Qt::ApplicationState state)
{
    if (state != Qt::ApplicationActive || !m_reloadArmed)
        return;
    // Disarmed first, so later activations, during this poll or after it, start no second one.
    m_reloadArmed = false;
    _pollForBalanceUpdate();
}

QCoro::Task<void> ChargeScreen::_pollForBalanceUpdate()
{
    QPointer<ChargeScreen> self(this);
    // The progress line is shown only while the screen is open.
    if (isOpen())
        setChecking(true);
    // The balance is compared against the snapshot taken before the browser opened, not against
    // the balance at this moment.
    const double before = m_balanceBefore;
    // Each round waits its delay, or not at all for 0, then reloads the profile, and stops early
    // once the balance differs; after the last round the line is hidden either way.
    for (const int delay : balancePollDelays) {
        if (delay > 0)
            co_await timing::sleep(delay);
        if (!self || !isOpen())
            co_return;
        // The global is read fresh each round because it can go away during the wait.
        QPointer<Tavrel> t(::tavrel);
        if (!t)
            break;
        co_await t->getProfileData(); // a failed reload counts as unchanged
        if (!self || !isOpen())
            co_return;
        // t is checked again because it can be destroyed during the reload.
        if (t && t->money.value() != before)
            break;
    }
    // When the screen closed in the middle of the loop, the co_returns above have already left and
    // skip this.
    if (isOpen())
        setChecking(false);
}

QCoro::Task<void> ChargeScreen::_showRedeemVoucherDialog()
{
    QPointer<ChargeScreen> self(this);
    ui::TextPromptOptions options;
    options.title = QStringLiteral("Gutschein einlösen");
    options.hint = QStringLiteral("Gutscheincode");
    options.confirmText = QStringLiteral("Einlösen");
    // An empty code cannot be confirmed.
    options.emptyConfirms = false;
    options.inputHints = Qt::ImhPreferUppercase;
    options.inputName = QStringLiteral("voucherCode");
    options.confirmName = QStringLiteral("voucherRedeem");
    options.cancelName = QStringLiteral("voucherCancel");
    QCoro::Task<std::optional<QString>> prompt = ui::promptText(options);
    const std::optional<QString> code = co_await std::move(prompt);
    // Without a code nothing is redeemed, and if the screen is gone nothing is redeemed either.
    if (!self || !code)
        co_return;
    co_await redeem(*code);
}

QCoro::Task<void> ChargeScreen::redeem(QString code)
{
    const screens::Owner owner(this);
    auto redeemedTask = screens::write(
        owner, screens::noBusy(), [code](Tavrel &t) { return t.redeemVoucher(code); },
        QStringLiteral("Gutschein konnte nicht eingelöst werden."), screens::ErrorText::order);
    const auto redeemed = co_await redeemedTask;
    if (!redeemed.ok())
        co_return;
    // The write's result is shown as the new balance in the success alert.
    const QString balance = *redeemed.result;
    // Reloads the profile so that moneyChanged updates the balance label.
    if (tavrel)
        co_await tavrel->getProfileData();
    if (!owner.isOpen())
        co_return;
    alert(this, ui::AlertType::Success, QStringLiteral("Eingelöst"),
          QStringLiteral("Neuer Kontostand: ") + balance + QStringLiteral("€"));
}
