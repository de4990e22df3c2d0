#pragma once

#include <QColor>
#include <QWidget>

#include <functional>

namespace ui {
class ElidedLabel;
class IconLabel;
} // namespace ui
class QLabel;

// One row: icon, label, the value right-aligned and cut to one line; with an
// action, a chevron follows and the whole row is its tap target.
class InfoRow : public QWidget {
    Q_OBJECT
public:
    InfoRow(const QString &icon, const QString &label, const QString &value, const QColor &valueColor = {},
            std::function<void()> onTap = {}, QWidget *parent = nullptr);

    bool isTappable() const { return bool(m_onTap); }
    ui::ElidedLabel *valueLabel() const { return m_value; }
    ui::IconLabel *chevron() const { return m_chevron; }

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    std::function<void()> m_onTap;
    QLabel *m_label;
    ui::ElidedLabel *m_value;
    ui::IconLabel *m_chevron = nullptr;
    bool m_pressed = false;
    bool m_hover = false;
};
