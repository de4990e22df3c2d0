#pragma once
// A terminal view painted over a TerminalEmulator: scroll-back with wheel and
// scroll bar, following new output while at the bottom, mouse selection with
// copy, and rows and columns taken from the cell size on every resize. Keys
// typed into it go nowhere (only copy and scrolling keys act).

#include "widget/terminal_emulator.h"

#include <QAbstractScrollArea>
#include <QFont>
#include <QPoint>

class TerminalView : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit TerminalView(TerminalEmulator *emulator, QWidget *parent = nullptr);

    QSizeF cellSize() const { return m_cell; }
    // The first line shown (an index of TerminalEmulator::line).
    int topLine() const;
    // True while new output keeps the view at the bottom.
    bool isFollowing() const { return m_follow; }
    void scrollToBottom();

    bool hasSelection() const;
    QString selectedText() const;
    void selectAll();
    void copy() const;

    QSize sizeHint() const override { return {640, 360}; }
    QSize minimumSizeHint() const override { return {120, 80}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    // The selection's ends are places in the text, so it stays on its
    // characters while they scroll away.
    using Pos = TerminalPos;
    Pos posAt(const QPoint &point) const;
    void updateGeometryFromCells();
    void onContentChanged();
    void syncScrollBar();

    TerminalEmulator *m_emulator;
    QFont m_font;
    QFont m_boldFont;
    QSizeF m_cell;
    bool m_follow = true;
    qint64 m_topStable = 0; // top line while not following
    bool m_syncing = false;
    bool m_selecting = false;
    Pos m_anchor;
    Pos m_extent;
    bool m_hasSelection = false;
    int m_screenSwitches = 0; // the emulator's count the selection was made at
};
