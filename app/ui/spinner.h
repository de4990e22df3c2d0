#pragma once
// The progress indicator (an accent arc that turns) and the button whose
// label gives way to a small one while its action runs.

#include <QPointer>
#include <QPushButton>
#include <QVariantAnimation>
#include <QWidget>

namespace ui {

class Spinner : public QWidget {
    Q_OBJECT
public:
    explicit Spinner(int size = 36, QWidget *parent = nullptr);
    void setColor(const QColor &color);
    void setLineWidth(qreal width);
    QSize sizeHint() const override { return {m_size, m_size}; }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *) override;
    void showEvent(QShowEvent *) override;
    void hideEvent(QHideEvent *) override;

private:
    int m_size;
    qreal m_lineWidth;
    QColor m_color;
    QVariantAnimation m_anim;
};

class BusyButton : public QPushButton {
    Q_OBJECT
public:
    explicit BusyButton(const QString &text = {}, QWidget *parent = nullptr);
    // While busy the button is disabled and shows a spinner instead of its
    // label, keeping its size.
    void setBusy(bool busy);
    bool isBusy() const { return m_busy; }
    // The label, also while it is hidden.
    QString label() const { return m_busy ? m_label : text(); }
    Spinner *spinner() const { return m_spinner; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void placeSpinner();

    bool m_busy = false;
    bool m_wasEnabled = true;
    QString m_label;
    QSize m_keptMin;
    Spinner *m_spinner;
};

} // namespace ui
