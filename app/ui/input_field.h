#pragma once
// The one text field of the app: filled, optionally with a label inside it
// that floats up when the field has the focus or content; without a label it
// shows its placeholder as a plain field. setError(true) draws the error border.

#include <QLineEdit>
#include <QVariantAnimation>

namespace ui {

class InputField : public QLineEdit {
    Q_OBJECT
public:
    explicit InputField(const QString &label = {}, QWidget *parent = nullptr);

    void setLabel(const QString &label);
    QString label() const { return m_label; }
    // The hint shown once the label has floated up.
    void setHint(const QString &hint);
    void setError(bool error);
    bool isLabelFloating() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void updateFloat();

    QString m_label;
    QString m_hint;
    bool m_error = false;
    qreal m_float = 0;
    QVariantAnimation m_anim;
};

} // namespace ui
