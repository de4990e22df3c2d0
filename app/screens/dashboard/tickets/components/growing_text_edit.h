#pragma once
// A plain-text input that grows with its text between a minimum and a
// maximum number of lines and scrolls beyond that. Enter inserts a line
// break; Ctrl+Enter asks for the form to be sent.

#include <QPlainTextEdit>

class GrowingTextEdit : public QPlainTextEdit {
    Q_OBJECT
public:
    GrowingTextEdit(int minLines, int maxLines, QWidget *parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void submitRequested();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    int heightFor(int lines) const;
    void updateHeight();

    int m_minLines;
    int m_maxLines;
};
