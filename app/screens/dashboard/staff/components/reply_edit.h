#pragma once
// The staff's reply input: grows from one to four lines and scrolls beyond.
// Return sends (unless Shift is held or the key repeats); the keypad's Enter
// and Shift+Return insert a line break.

#include <QPlainTextEdit>

class ReplyEdit : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit ReplyEdit(QWidget *parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void sendRequested();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    int heightFor(int lines) const;
    void updateHeight();
};
