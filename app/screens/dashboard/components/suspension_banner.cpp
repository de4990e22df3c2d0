/*
 * Builds the red suspension card from the controller's suspension fields and rebuilds it from
 * scratch whenever one of them changes. The constructor routes the three change signals into one
 * zero-interval single-shot timer, so a burst of changes ends in one rebuild. rebuild discards the
 * previous card and hides the whole widget when there is no reason. Otherwise it lays out a lock
 * icon with the reason text, an optional time line, and one action button whose label and
 * destination follow from the reason code. The label and button accessors return nullptr while no
 * card is shown.
 */
#include "screens/dashboard/components/suspension_banner.h"

#include "constants.h"
#include "main.h"
#include "screens/destinations.h"
#include "tavrel.h"
#include "theme/app_theme.h"
#include "theme/icons.h"
#include "ui/plain_text.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

SuspensionBanner::SuspensionBanner(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("suspensionBanner"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // Without a controller no signal is connected, so the banner is built once and, having no
    // reason, stays hidden.
    if (tavrel) {
        // One rebuild for the burst of a product load.
        auto *pending = new QTimer(this);
        pending->setSingleShot(true);
        // Interval 0 defers the rebuild to the next event loop pass. Restarting a pending timer
        // keeps a single timeout, so three fields changed together rebuild only once.
        pending->setInterval(0);
        connect(pending, &QTimer::timeout, this, &SuspensionBanner::rebuild);
        for (auto signal : {&Tavrel::suspensionReasonChanged, &Tavrel::suspensionLastDayChanged,
                            &Tavrel::suspensionDaysLeftChanged})
            connect(tavrel, signal, pending, qOverload<>(&QTimer::start));
    }
    // Builds the current state right away, so the banner is correct before any change signal
    // arrives.
    rebuild();
}

QString SuspensionBanner::reasonText(const QString &code)
{
    static const QHash<QString, QString> texts{
        {QStringLiteral("banned"), QStringLiteral("Dein Produkt wurde gesperrt.")},
        {QStringLiteral("abuse"), QStringLiteral("Dein Produkt wurde wegen Missbrauchs gesperrt.")},
        {QStringLiteral("chargeback"), QStringLiteral("Dein Produkt wurde wegen einer Rückbuchung gesperrt.")},
        {QStringLiteral("not_renewed"), QStringLiteral("Dein Produkt wurde nicht rechtzeitig verlängert.")},
        {QStringLiteral("payment_due"), QStringLiteral("Für dein Produkt steht eine Zahlung aus.")},
        {QStringLiteral("unknown"), QStringLiteral("Dein Produkt wurde gesperrt.")},
    };
    // An unknown code falls back to the "unknown" entry, so "xyz" gives "Dein Produkt wurde
    // gesperrt."
    return texts.value(code, texts.value(QStringLiteral("unknown")));
}

QString SuspensionBanner::timeText(const QString &lastDay, int daysLeft)
{
    // The singular is used only for exactly 1: daysLeft 1 gives "(noch 1 Tag)", while 0 or 3 give
    // "Tage". The date is formatted the German way and forced onto one line.
    return QStringLiteral("Zeit bis einschließlich ") + ui::oneLineText(formatGermanDate(lastDay)) + QStringLiteral(" (noch ")
        + QString::number(daysLeft) + QLatin1Char(' ') + (daysLeft == 1 ? QStringLiteral("Tag") : QStringLiteral("Tage"))
        + QLatin1Char(')');
}

void SuspensionBanner::rebuild()
{
    if (m_box) {
        m_box->hide();
        // Hidden at once so the old card never shows beside the new one while its deletion is
        // deferred.
        m_box->deleteLater();
    }
    m_box = nullptr;
    // The accessors are cleared before any early return, so they never point into the card being
    // deleted.
    m_reason = m_time = nullptr;
    m_action = nullptr;
    const std::optional<QString> reason = tavrel ? tavrel->suspensionReason.value() : std::nullopt;
    // No reason means not suspended: the whole widget hides and no card is built.
    if (!reason) {
        hide();
        return;
    }
    show();

    auto *wrap = new QWidget;
    auto *margins = new QVBoxLayout(wrap);
    margins->setContentsMargins(16, 8, 16, 8);
    auto *box = new QFrame;
    box->setObjectName(QStringLiteral("suspensionBox"));
    box->setStyleSheet(QStringLiteral("#suspensionBox { background: %1; border-radius: 18px; }")
                           .arg(theme::css(theme::withOpacity(theme::kRed, 0.15))));
    margins->addWidget(box);
    auto *col = new QVBoxLayout(box);
    col->setContentsMargins(16, 16, 16, 16);
    col->setSpacing(0);

    auto *row = new QHBoxLayout;
    row->setSpacing(10);
    row->addWidget(new ui::IconLabel(QStringLiteral("lock"), 22, theme::kRed), 0, Qt::AlignTop);
    m_reason = new QLabel(reasonText(*reason));
    m_reason->setObjectName(QStringLiteral("suspensionReason"));
    m_reason->setWordWrap(true);
    m_reason->setFont(theme::font(theme::kBodyFamily, 600, 14));
    m_reason->setStyleSheet(QStringLiteral("color: %1;").arg(theme::css(theme::kRed)));
    row->addWidget(m_reason, 1);
    col->addLayout(row);

    // tavrel is non-null here, because a reason can only have been read from it. The time line
    // appears only when both values are present; if either is missing it is left out.
    const std::optional<QString> lastDay = tavrel->suspensionLastDay.value();
    const std::optional<int> daysLeft = tavrel->suspensionDaysLeft.value();
    if (lastDay && daysLeft) {
        col->addSpacing(8);
        m_time = new QLabel(timeText(*lastDay, *daysLeft));
        m_time->setObjectName(QStringLiteral("suspensionTime"));
        m_time->setWordWrap(true);
        m_time->setFont(theme::font(theme::kBodyFamily, 400, 13));
        m_time->setStyleSheet(QStringLiteral("color: %1;").arg(theme::css(theme::kRed)));
        col->addWidget(m_time);
    }

    col->addSpacing(16);
    QString label = QStringLiteral("Support kontaktieren");
    Destination target = Destination::tickets;
    bool filled = false;
    // payment_due and chargeback lead to charging credit, and not_renewed leads to renewing, both
    // with a filled button. Every other code leads to the tickets screen with an outlined button,
    // so "abuse" gives "Support kontaktieren".
    if (*reason == QLatin1String("payment_due") || *reason == QLatin1String("chargeback")) {
        label = QStringLiteral("Guthaben aufladen");
        target = Destination::charge;
        filled = true;
    } else if (*reason == QLatin1String("not_renewed")) {
        label = QStringLiteral("Jetzt verlängern");
        target = Destination::renew;
        filled = true;
    }
    m_action = new QPushButton(label);
    m_action->setObjectName(QStringLiteral("suspensionAction"));
    if (!filled)
        m_action->setProperty("kind", QStringLiteral("outlined"));
    // The destination is also stored as an int property on the button, so it can be read without
    // clicking.
    m_action->setProperty("destination", int(target));
    m_action->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // target is captured by value; the connection goes away with the button when the card is
    // deleted.
    connect(m_action, &QPushButton::clicked, this, [target] { pushDestination(target); });
    col->addWidget(m_action);

    // m_box is the outer wrap including its margins, so the next rebuild removes margins and card
    // together.
    m_box = wrap;
    layout()->addWidget(wrap);
}
