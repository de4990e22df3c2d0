/*
 * Draws a busy indicator: a faint full circle with an arc on top whose length and angle follow a
 * looping 0-to-1 animation, repainted on each animation step. The animation runs only while the
 * widget is shown. BusyButton, while busy, hides its text, disables itself and centres a white
 * Spinner over itself. Leaving busy restores the saved text, minimum size and enabled state.
 */
#include "ui/spinner.h"

#include "theme/app_theme.h"

#include <QPainter>
#include <QtMath>

namespace ui {

Spinner::Spinner(int size, QWidget *parent)
    : QWidget(parent), m_size(size), m_lineWidth(qMax(2.0, size / 10.0)), m_color(theme::kAccent)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Clicks pass through to whatever lies beneath, such as the button a spinner sits on.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // Children placed by hand (not by a layout) would keep QWidget's default size.
    resize(m_size, m_size);
    m_anim.setStartValue(0.0);
    m_anim.setEndValue(1.0);
    m_anim.setDuration(1400);
    // A loop count of -1 repeats the 1400 ms cycle until stop().
    m_anim.setLoopCount(-1);
    // paintEvent reads the current value, so each step only needs a repaint.
    connect(&m_anim, &QVariantAnimation::valueChanged, this, [this] { update(); });
}

void Spinner::setColor(const QColor &color)
{
    m_color = color;
    update();
}

void Spinner::setLineWidth(qreal width)
{
    m_lineWidth = width;
    update();
}

void Spinner::showEvent(QShowEvent *)
{
    m_anim.start();
}

void Spinner::hideEvent(QHideEvent *)
{
    // A hidden spinner stops animating and stops scheduling repaints.
    m_anim.stop();
}

void Spinner::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal t = m_anim.currentValue().toDouble();
    // The pen is centred on the ellipse's edge, so the side shrinks by the pen width plus 1 to
    // keep the stroke inside: size 36 with width 3.6 gives 31.4.
    const qreal side = qMin(width(), height()) - m_lineWidth - 1;
    const QRectF r((width() - side) / 2, (height() - side) / 2, side, side);
    // The track, then an arc that grows and shrinks while it turns.
    p.setPen(QPen(theme::withOpacity(m_color, 0.18), m_lineWidth));
    p.drawEllipse(r);
    // phase goes 0, then 1, then 0 as t runs from 0 to 1.
    const qreal phase = 0.5 - 0.5 * qCos(2 * M_PI * t);
    // Qt angles are in sixteenths of a degree: the span grows from 30° at t=0 to 270° at t=0.5.
    const int span = int((30 + 240 * phase) * 16);
    // Negative angles turn clockwise, two turns per cycle plus up to 120° of lead: at t=0.5 the
    // start is -480°.
    const int start = int(-(t * 720 + phase * 120) * 16);
    p.setPen(QPen(m_color, m_lineWidth, Qt::SolidLine, Qt::RoundCap));
    p.drawArc(r, start, span);
}

BusyButton::BusyButton(const QString &text, QWidget *parent) : QPushButton(text, parent)
{
    m_spinner = new Spinner(20, this);
    m_spinner->setColor(Qt::white);
    m_spinner->setLineWidth(2);
    m_spinner->hide();
}

void BusyButton::placeSpinner()
{
    QRect r(QPoint(), m_spinner->size());
    r.moveCenter(rect().center());
    m_spinner->move(r.topLeft());
}

void BusyButton::setBusy(bool busy)
{
    // A repeated call would overwrite the saved label and minimum size with the busy state's empty
    // ones.
    if (busy == m_busy)
        return;
    m_busy = busy;
    if (busy) {
        m_label = text();
        m_keptMin = minimumSize();
        // Keep the size of the label: the laid-out size once shown.
        setMinimumSize(isVisible() ? size().expandedTo(sizeHint()) : sizeHint());
        m_wasEnabled = isEnabled();
        setText(QString());
        setEnabled(false);
        placeSpinner();
        m_spinner->show();
        m_spinner->raise();
    } else {
        m_spinner->hide();
        setText(m_label);
        setMinimumSize(m_keptMin);
        setEnabled(m_wasEnabled);
    }
}

void BusyButton::resizeEvent(QResizeEvent *event)
{
    QPushButton::resizeEvent(event);
    placeSpinner();
}

} // namespace ui
