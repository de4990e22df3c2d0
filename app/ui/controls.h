#pragma once
// Small controls: status pill, switch, choice chips, floating add button.

#include <QAbstractButton>
#include <QColor>
#include <QLabel>
#include <QList>
#include <QPushButton>
#include <QVariantAnimation>
#include <QWidget>

#include <functional>

class QPainter;

namespace ui {

class FlowLayout;

// A capsule in the colour at 15 % with the label in the colour (12, 600),
// 10 inside left and right and 4 above and below. Painted, without a style
// sheet of its own; lists paint it into their rows through paint().
class StatusPill : public QLabel {
    Q_OBJECT
public:
    StatusPill(const QString &text, const QColor &color, QWidget *parent = nullptr);
    QColor color() const { return m_color; }
    void setColor(const QColor &color);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    // The label's font, the size of a pill with the label, and the pill
    // painted into a rectangle of that size.
    static QFont labelFont();
    static QSize sizeFor(const QString &text, const QFont &font = labelFont());
    static void paint(QPainter &painter, const QRect &rect, const QString &text, const QColor &color,
                      const QFont &font = labelFont());

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_color;
};

// An on/off switch: a track of 52 by 32 with a sliding knob.
class Switch : public QAbstractButton {
    Q_OBJECT
public:
    explicit Switch(QWidget *parent = nullptr);
    QSize sizeHint() const override { return {52, 32}; }
    QSize minimumSizeHint() const override { return sizeHint(); }

    // The switch painted into a 52 by 32 track; pos runs from 0 (off) to 1
    // (on). Lists that paint their rows draw their switches with it.
    static void paint(QPainter &painter, const QRectF &track, qreal pos, bool enabled, qreal halo = 0);

protected:
    void paintEvent(QPaintEvent *) override;
    bool hitButton(const QPoint &pos) const override { return rect().contains(pos); }
    void checkStateSet() override;
    void nextCheckState() override;
    void enterEvent(QEnterEvent *) override;
    void leaveEvent(QEvent *) override;

private:
    QVariantAnimation m_anim;
    qreal m_pos = 0;
    bool m_hover = false;
};

// A checkable chip (kind "chip" of the theme).
class ChoiceChip : public QPushButton {
    Q_OBJECT
public:
    explicit ChoiceChip(const QString &text, QWidget *parent = nullptr);
};

// Chips in a wrapping row; exactly one is selected (or none when allowed).
class ChoiceChipGroup : public QWidget {
    Q_OBJECT
public:
    explicit ChoiceChipGroup(const QStringList &labels, int selected = 0, QWidget *parent = nullptr);
    int selectedIndex() const { return m_selected; }
    void setSelectedIndex(int index);
    QList<ChoiceChip *> chips() const { return m_chips; }

signals:
    // The user selected another chip (-1: none).
    void selected(int index);

private:
    QList<ChoiceChip *> m_chips;
    int m_selected = -1;
};

// The round accent "+" button that floats at the lower right of a screen.
class FloatingAddButton : public QPushButton {
    Q_OBJECT
public:
    explicit FloatingAddButton(QWidget *parent, const QString &tooltip = {});
    // Keeps it 16 from the parent's lower right corner.
    static constexpr int kMargin = 16;
    static constexpr int kSize = 56;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *) override;

private:
    void place();
};

} // namespace ui
