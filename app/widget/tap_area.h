#pragma once
// A widget that reacts to a tap like a button: a click, or Enter / Space
// while focused. Draws its optional background, a soft hover / press ripple
// and a focus ring in rounded corners. Children should let the mouse through
// (or be plain labels) so the whole area is the target.

#include <QColor>
#include <QWidget>

#include <functional>

class TapArea : public QWidget {
    Q_OBJECT
public:
    explicit TapArea(QWidget *parent = nullptr);

    void setOnTap(std::function<void()> onTap) { m_onTap = std::move(onTap); }
    void setRadius(qreal radius);
    // Invalid: no background of its own.
    void setBackground(const QColor &color);
    void setBorder(const QColor &color, qreal width);
    // Not interactive: no cursor, focus, ripple or action (a plain card).
    void setInteractive(bool interactive);
    bool isInteractive() const { return m_interactive; }
    // A tap as the user would give it.
    void tap();

protected:
    void paintEvent(QPaintEvent *) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    std::function<void()> m_onTap;
    qreal m_radius = 10;
    QColor m_background;
    QColor m_border;
    qreal m_borderWidth = 0;
    bool m_hover = false;
    bool m_pressed = false;
    bool m_keyboardFocus = false;
    bool m_interactive = true;
};
