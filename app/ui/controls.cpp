/*
 * Implements the small painted controls. StatusPill and Switch each have a static paint function
 * used both by their own paintEvent and by lists that paint rows, so both forms look alike. Switch
 * keeps a knob position from 0 to 1: a click animates it, while setting the state from code jumps
 * to the end. ChoiceChipGroup keeps at most one chip checked through setSelectedIndex and emits
 * only when a click changes the choice. FloatingAddButton filters its parent's events to stay at
 * the lower right corner, on top of siblings.
 */
#include "ui/controls.h"

#include "theme/app_theme.h"
#include "theme/icons.h"
#include "ui/clock.h"
#include "ui/flow_layout.h"
#include "ui/plain_text.h"

#include <QEvent>
#include <QPainter>
#include <QStyleOption>

namespace ui {

namespace {

// A switch that is off: a grey knob on a light grey track.
const QColor kSwitchTrackOff(0xE0, 0xE0, 0xE0);
const QColor kSwitchKnobOff(0x9E, 0x9E, 0x9E);

} // namespace

StatusPill::StatusPill(const QString &text, const QColor &color, QWidget *parent) : QLabel(text, parent)
{
    setObjectName(QStringLiteral("statusPill"));
    setFont(labelFont());
    setContentsMargins(10, 4, 10, 4);
    setAlignment(Qt::AlignCenter);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setColor(color);
}

void StatusPill::setColor(const QColor &color)
{
    m_color = color;
    update();
}

QFont StatusPill::labelFont()
{
    return theme::font(theme::kBodyFamily, 600, 12);
}

QSize StatusPill::sizeFor(const QString &text, const QFont &font)
{
    // As a label measures its text.
    const QFontMetrics fm(font);
    // Width is the text's width plus 20 (10 each side) and height the font height plus 8 (4 above
    // and below), matching the margins the constructor sets.
    return {fm.boundingRect(QRect(0, 0, 2000, 2000), Qt::AlignCenter, oneLineText(text)).width() + 20,
            fm.height() + 8};
}

void StatusPill::paint(QPainter &painter, const QRect &rect, const QString &text, const QColor &color,
                       const QFont &font)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(theme::withOpacity(color, 0.15));
    // Half the height as radius rounds the ends fully: a 24-high pill gets a radius of 12.
    const qreal radius = rect.height() / 2.0;
    painter.drawRoundedRect(QRectF(rect), radius, radius);
    painter.setFont(font);
    painter.setPen(color);
    painter.drawText(rect, Qt::AlignCenter, oneLineText(text));
    painter.restore();
}

QSize StatusPill::sizeHint() const
{
    return sizeFor(text(), font());
}

void StatusPill::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    paint(p, rect(), text(), m_color, font());
}

Switch::Switch(QWidget *parent) : QAbstractButton(parent)
{
    setObjectName(QStringLiteral("switch"));
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_anim.setDuration(150);
    m_anim.setEasingCurve(QEasingCurve::OutCubic);
    connect(&m_anim, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_pos = v.toReal();
        update();
    });
}

void Switch::checkStateSet()
{
    m_anim.stop();
    // Setting the state from code stops any running slide and jumps the knob to the end, so it
    // never keeps sliding toward the old state.
    m_pos = isChecked() ? 1 : 0;
    update();
}

void Switch::nextCheckState()
{
    QAbstractButton::nextCheckState();
    m_anim.stop();
    // The duration is scaled on every toggle so a changed clock scale applies; starting from m_pos
    // lets a toggle during a slide reverse from where the knob is.
    m_anim.setDuration(clock::scaled(150));
    m_anim.setStartValue(m_pos);
    m_anim.setEndValue(isChecked() ? 1.0 : 0.0);
    m_anim.start();
}

void Switch::enterEvent(QEnterEvent *)
{
    m_hover = true;
    update();
}

void Switch::leaveEvent(QEvent *)
{
    m_hover = false;
    update();
}

void Switch::paint(QPainter &p, const QRectF &track, qreal pos, bool enabled, qreal halo)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    // Off is a light grey track; on is the accent. A disabled switch keeps
    // its colours, faded.
    const qreal fade = enabled ? 1.0 : 0.38;
    const QColor off = theme::withOpacity(kSwitchTrackOff, fade);
    const QColor on = enabled ? theme::kAccent : theme::white(0.12);
    QColor fill = on;
    // Channels, alpha included, are blended linearly: pos 0 is the off colour, 1 or more the on
    // colour, and 0.5 halfway between them.
    if (pos < 1) {
        fill = off;
        if (pos > 0) {
            const QColor a = off.toRgb();
            const QColor b = on.toRgb();
            fill = QColor::fromRgbF(a.redF() + (b.redF() - a.redF()) * pos, a.greenF() + (b.greenF() - a.greenF()) * pos,
                                    a.blueF() + (b.blueF() - a.blueF()) * pos,
                                    a.alphaF() + (b.alphaF() - a.alphaF()) * pos);
        }
    }
    p.setBrush(fill);
    p.drawRoundedRect(track.adjusted(1, 1, -1, -1), 15, 15);
    // The knob grows when on, like the material switch.
    const qreal d = 16 + 8 * pos;
    const qreal cx = track.left() + 16 + (track.width() - 32) * pos;
    const QPointF c(cx, track.center().y());
    if (halo > 0) {
        p.setBrush(theme::white(halo));
        p.drawEllipse(c, 20, 20);
    }
    const QColor knobOn = enabled ? QColor(Qt::white) : theme::white(0.5);
    const QColor knobOff = theme::withOpacity(kSwitchKnobOff, fade);
    // The knob colour flips at halfway rather than blending.
    p.setBrush(pos >= 0.5 ? knobOn : knobOff);
    p.drawEllipse(c, d / 2, d / 2);
    p.restore();
}

void Switch::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // The 52 by 32 track is centred in the widget whatever its size.
    const QRectF track = QRectF(0, 0, 52, 32).translated((width() - 52) / 2.0, (height() - 32) / 2.0);
    // Focus wins over hover: a focused switch shows the stronger halo even without the pointer on
    // it.
    const qreal halo = hasFocus() ? 0.14 : m_hover ? 0.08 : 0;
    paint(p, track, m_pos, isEnabled(), halo);
}

ChoiceChip::ChoiceChip(const QString &text, QWidget *parent) : QPushButton(text, parent)
{
    setObjectName(QStringLiteral("choiceChip"));
    setProperty("kind", "chip");
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

ChoiceChipGroup::ChoiceChipGroup(const QStringList &labels, int initial, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("choiceChips"));
    auto *flow = new FlowLayout(this, 8, 8);
    for (int i = 0; i < labels.size(); ++i) {
        auto *chip = new ChoiceChip(labels.at(i));
        flow->addWidget(chip);
        m_chips.append(chip);
        // The checkable chip toggles itself off when clicked again; setSelectedIndex checks it
        // again, so a second click on the selected chip keeps it and emits nothing.
        connect(chip, &QPushButton::clicked, this, [this, i] {
            const int next = i;
            const bool changed = next != m_selected;
            setSelectedIndex(next);
            if (changed)
                emit selected(next);
        });
    }
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // The chips wrap, so the group's height depends on the width it gets.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setSelectedIndex(initial);
}

void ChoiceChipGroup::setSelectedIndex(int index)
{
    // An index outside the chips selects none and leaves every chip unchecked.
    m_selected = index >= 0 && index < m_chips.size() ? index : -1;
    for (int i = 0; i < m_chips.size(); ++i)
        m_chips[i]->setChecked(i == m_selected);
}

FloatingAddButton::FloatingAddButton(QWidget *parent, const QString &tooltip) : QPushButton(parent)
{
    setObjectName(QStringLiteral("floatingAddButton"));
    setFixedSize(kSize, kSize);
    setCursor(Qt::PointingHandCursor);
    setToolTip(tooltip);
    setAccessibleName(tooltip.isEmpty() ? QStringLiteral("Hinzufügen") : tooltip);
    // Painted here; keep the theme's pill look out of it.
    setStyleSheet(QStringLiteral("QPushButton { background: transparent; border: none; padding: 0; }"));
    if (parent) {
        // Watching the parent keeps the button placed on each resize, and on each added child it
        // is raised again above the newcomer.
        parent->installEventFilter(this);
        place();
    }
    raise();
}

bool FloatingAddButton::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && (event->type() == QEvent::Resize || event->type() == QEvent::ChildAdded))
        place();
    return QPushButton::eventFilter(watched, event);
}

void FloatingAddButton::place()
{
    if (QWidget *p = parentWidget()) {
        // Example: in a 400 by 300 parent the button moves to (328, 228), 16 from the right and
        // bottom edges.
        move(p->width() - kSize - kMargin, p->height() - kSize - kMargin);
        raise();
    }
}

void FloatingAddButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The 2 inset leaves room for the shadow drawn 2 lower.
    const QRectF r = QRectF(rect()).adjusted(2, 2, -2, -2);
    // A soft shadow below, then the accent circle.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 70));
    p.drawRoundedRect(r.translated(0, 2), 16, 16);
    // Pressed darkens and hover lightens the accent; a disabled button replaces either with faint
    // white.
    QColor c = isDown() ? theme::kAccent.darker(112) : underMouse() ? theme::kAccent.lighter(108) : theme::kAccent;
    if (!isEnabled())
        c = theme::white(0.12);
    p.setBrush(c);
    p.drawRoundedRect(r, 16, 16);
    // The ring is inset by 1 with radius 15, so it follows the circle's outline just inside it.
    if (hasFocus()) {
        p.setPen(QPen(theme::white(0.5), 2));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(r.adjusted(1, 1, -1, -1), 15, 15);
    }
    icons::paint(p, r.toRect(), QStringLiteral("add"), isEnabled() ? QColor(Qt::white) : theme::white(0.38), 26);
}

} // namespace ui
