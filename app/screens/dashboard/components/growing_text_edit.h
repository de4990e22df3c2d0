#pragma once
// A plain-text input that grows with its text between a minimum and a
// maximum number of lines and scrolls beyond that. What Enter does is
// chosen per input: a line break (Ctrl+Enter then asks for the form to be
// sent), or sending, where Shift+Return, the keypad's Enter and a held key
// insert a line break.

#include <QPlainTextEdit>

class GrowingTextEdit : public QPlainTextEdit {
    Q_OBJECT
public:
    enum class Enter { BreaksLine, Sends };

    GrowingTextEdit(int minLines, int maxLines, Enter enter = Enter::BreaksLine, QWidget *parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // The height that shows exactly this many lines.
    int heightFor(int lines) const;

signals:
    void submitRequested();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void updateHeight();

    int m_minLines;
    int m_maxLines;
    Enter m_enter;
};
