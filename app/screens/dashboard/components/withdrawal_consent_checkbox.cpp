/*
 * A consent row whose flag only the owner changes. A tap on the row, or a click on the box, just
 * reports the wanted value through the callback, and the box is put back to the held value. The
 * owner then calls setValue with what it decided. Below the row, the hint is indented to the
 * column where the text starts.
 */
#include "screens/dashboard/components/withdrawal_consent_checkbox.h"

#include "theme/app_theme.h"
#include "widget/tap_area.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

const QString WithdrawalConsentCheckbox::kText = QStringLiteral(
    "Ja, ich verlange ausdrücklich, dass ihr sofort mit der Leistung beginnt. Mir ist bekannt, dass ich mein "
    "Widerrufsrecht verliere, sobald die Leistung vollständig erbracht ist.");
const QString WithdrawalConsentCheckbox::kHint = QStringLiteral(
    "Ohne diese Bestätigung dürften wir erst nach Ablauf der Widerrufsfrist von 14 Tagen starten.");

namespace {
// With a box 20 wide, no left margin and a spacing of 8, the text starts at 28, the hint's left
// margin.
constexpr int kBoxColumn = 28; // the box and its gap; the hint lines up after it
}

WithdrawalConsentCheckbox::WithdrawalConsentCheckbox(bool value, std::function<void(bool)> onChanged,
                                                     QWidget *parent)
    : QWidget(parent), m_value(value), m_onChanged(std::move(onChanged))
{
    setObjectName(QStringLiteral("withdrawalConsent"));
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(4);

    m_row = new TapArea;
    m_row->setObjectName(QStringLiteral("withdrawalConsentRow"));
    m_row->setRadius(8);
    // The box takes the keyboard; the row is for the pointer.
    m_row->setFocusPolicy(Qt::NoFocus);
    auto *row = new QHBoxLayout(m_row);
    row->setContentsMargins(0, 6, 4, 6);
    row->setSpacing(8);
    m_box = new QCheckBox;
    m_box->setObjectName(QStringLiteral("withdrawalConsentBox"));
    m_box->setChecked(value);
    m_box->setAccessibleName(kText);
    m_box->setFixedWidth(kBoxColumn - 8);
    row->addWidget(m_box, 0, Qt::AlignTop);
    m_text = new QLabel(kText);
    m_text->setObjectName(QStringLiteral("withdrawalConsentText"));
    m_text->setWordWrap(true);
    m_text->setFont(AppTheme::textTheme().bodyMedium);
    // Presses on the text go through to the row beneath it, so a tap on the text acts like one on
    // the row.
    m_text->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(m_text, 1);
    col->addWidget(m_row);

    m_hint = new QLabel(kHint);
    m_hint->setObjectName(QStringLiteral("withdrawalConsentHint"));
    m_hint->setWordWrap(true);
    m_hint->setFont(theme::font(theme::kBodyFamily, 400, 12));
    m_hint->setStyleSheet(QStringLiteral("color: %1;").arg(theme::css(theme::white(0.54))));
    m_hint->setContentsMargins(kBoxColumn, 0, 4, 0);
    col->addWidget(m_hint);

    // A tap on the row asks for the negation; the box for its own new state.
    m_row->setOnTap([this] {
        // It negates the held value, not the box's shown state; with no callback nothing changes
        // at all.
        if (m_onChanged)
            m_onChanged(!m_value);
    });
    // When clicked is emitted, the box has already toggled itself, and checked is that new state.
    connect(m_box, &QCheckBox::clicked, this, [this](bool checked) {
        // The owner decides: show the held value until it rebuilds.
        m_box->setChecked(m_value);
        if (m_onChanged)
            m_onChanged(checked);
    });
}

void WithdrawalConsentCheckbox::setValue(bool value)
{
    // It sets both without calling back, since setChecked emits no clicked, so the owner's rebuild
    // does not loop.
    m_value = value;
    m_box->setChecked(value);
}
