#pragma once
// The one text field of the app: filled, optionally with a label inside it
// that floats up when the field has the focus or content; without a label it
// shows its placeholder as a plain field. setError(true) draws the error border.
// Its text is one line: line breaks and tabs that come in with a paste (keys,
// context menu, the selection's middle click), a drop or an input method
// become spaces, unless the field keeps them (setKeepsLineBreaks).

#include <QClipboard>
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
    // For a field that reads each pasted line on its own.
    void setKeepsLineBreaks(bool keep) { m_keepsBreaks = keep; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;

private:
    void updateFloat();
    // Inserts the clipboard's text as one line; false when there is nothing
    // to change about it, so the field's own paste can run.
    bool pasteOneLine(QClipboard::Mode mode);

    QString m_label;
    QString m_hint;
    bool m_error = false;
    bool m_keepsBreaks = false;
    qreal m_float = 0;
    QVariantAnimation m_anim;
};

} // namespace ui
