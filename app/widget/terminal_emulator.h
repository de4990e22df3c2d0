#pragma once
// A VT100/xterm screen over libvterm with a compact scroll-back: colours (16,
// 256, true colour), bold, underline, reverse, UTF-8 and wide characters,
// auto-wrap. The emulator only renders: the answers libvterm generates for
// queries in the output (device attributes, cursor reports, ...) are dropped,
// and window titles and other properties are ignored.

#include <QByteArray>
#include <QColor>
#include <QObject>
#include <QPoint>
#include <QString>

#include <deque>
#include <optional>
#include <vector>

class QTimer;
struct VTerm;
struct VTermScreen;

struct TerminalAttr {
    enum Flag : quint8 {
        Bold = 1,
        Underline = 2,
        Italic = 4,
        Reverse = 8,
        Strike = 16,
        DefaultFg = 32,
        DefaultBg = 64,
    };
    QRgb fg = 0;
    QRgb bg = 0;
    quint8 flags = DefaultFg | DefaultBg;

    bool has(Flag f) const { return flags & f; }
    bool operator==(const TerminalAttr &other) const = default;
};

// Cells in a row with the same attributes and width, and their text.
struct TerminalRun {
    quint16 column = 0;
    quint16 cells = 0;
    quint16 textStart = 0;
    quint16 textLength = 0;
    bool wide = false; // each character takes two cells
    TerminalAttr attr;
};

// One row as text plus attribute runs; trailing default blanks are dropped.
struct TerminalLine {
    QString text;
    std::vector<TerminalRun> runs;
    int columns() const { return runs.empty() ? 0 : runs.back().column + runs.back().cells; }
};

// One cell, for callers that look at single positions.
struct TerminalCell {
    QString text; // empty for a blank or the second half of a wide character
    int width = 1;
    TerminalAttr attr;
};

// A place in the output that stays on its characters while they scroll into
// the scroll-back and rows are wrapped anew: a line as the output wrote it
// (the rows it wrapped count as one) and a cell of that line.
struct TerminalPos {
    qint64 line = 0;
    int cell = 0;
    bool operator<(const TerminalPos &o) const { return line < o.line || (line == o.line && cell < o.cell); }
    bool operator==(const TerminalPos &o) const = default;
};

class TerminalEmulator : public QObject {
    Q_OBJECT
public:
    static constexpr int kScrollbackLimit = 10000;

    explicit TerminalEmulator(int rows = 24, int columns = 80, QObject *parent = nullptr);
    ~TerminalEmulator() override;

    // Feeds output bytes (UTF-8 with control sequences). Up to
    // kImmediateBytes are taken at once; the rest of a burst follows in
    // slices on later turns of the event loop, so painting and input go on.
    void write(const QByteArray &bytes);
    // Bytes written but not yet taken.
    qint64 pendingBytes() const { return m_pendingBytes; }
    static constexpr qsizetype kImmediateBytes = 128 * 1024;
    void resize(int rows, int columns);

    int rows() const { return m_rows; }
    int columns() const { return m_columns; }
    // The scroll-back keeps lines whole: a line the output wrapped stays one
    // line however the width changes, and is shown wrapped at the current
    // width. Its rows count here.
    int scrollbackCount() const { return int(m_rowsEnd - droppedLines()); }
    // Rows dropped from the front of the scroll-back so far, so a row has a
    // stable number: dropped + index (until the width changes).
    qint64 droppedLines() const { return m_starts.empty() ? m_rowsEnd : m_starts.front(); }
    // Scroll-back rows, oldest first, then the screen rows.
    int lineCount() const { return scrollbackCount() + m_rows; }
    TerminalLine line(int index) const;
    TerminalCell cell(int index, int column) const;
    // The text of a line between two columns (end exclusive), right-trimmed
    // unless asked otherwise.
    QString text(int index, int fromColumn = 0, int toColumn = -1, bool trimmed = true) const;
    // The line goes on in the next one: the output wrapped it, it did not end.
    bool continues(int index) const;
    // The cells a line had to its right edge (a screen row kept from before
    // the window got narrower had more; a row of the scroll-back has those
    // of its line it shows).
    int rowWidth(int index) const;
    // A line longer than this (in cells) goes on as a new line.
    static constexpr int kMaxLineCells = 16000;
    // The place of a cell of a line (an index as for line()).
    TerminalPos positionAt(int index, int column) const;
    // Where a place is shown now: its line index and column; false when its
    // line has left the scroll-back.
    bool locate(const TerminalPos &pos, int *index, int *column) const;
    // Cursor of the screen (column, screen row).
    QPoint cursor() const;
    // A program has the alternate screen: the main one waits aside, and
    // nothing scrolls into the scroll-back until it is back.
    bool onAlternateScreen() const { return m_alternate; }
    // Counts the changes between the two screens.
    int screenSwitches() const { return m_screenSwitches; }
    // Bytes of generated answers thrown away (for diagnostics and tests).
    qint64 discardedReplyBytes() const { return m_discarded; }

    QColor defaultForeground() const { return m_defaultFg; }
    QColor defaultBackground() const { return m_defaultBg; }

signals:
    void contentChanged();

private:
    struct Callbacks;
    // A line of the scroll-back: the rows the output wrapped, joined.
    struct Logical {
        TerminalLine line;
        int next = 0; // the column a following row joins at
        int rows = 1; // rows at the current width
    };
    // A screen row as it was before the window got narrower, while the
    // screen still shows its start.
    struct Saved {
        TerminalLine line;
        int width = 0; // the row's width then
        int cutAt = 0; // the narrowest width since
    };
    TerminalLine screenLine(int row) const;
    TerminalLine shownRow(int row) const; // libvterm's row as it is
    const Saved *savedRow(int row, const TerminalLine &shown) const;
    bool rowWraps(int row, const TerminalLine &shown, int width) const;
    void pushLine(TerminalLine line, int width, bool wraps);
    std::vector<int> rowStarts(const TerminalLine &line, int width) const;
    TerminalLine slice(const TerminalLine &line, int from, int to) const;
    void normalize(TerminalLine &line) const;
    TerminalAttr blankAttr() const;
    void rewrap();
    void dropExcess();
    int logicalAt(int index, int *rowInLine) const;
    // The place of each screen row's first cell.
    const std::vector<TerminalPos> &screenPlaces() const;
    void switchScreen(bool alternate);
    void feed(const char *bytes, qsizetype length);
    void feedPending();
    // Filters and feeds; false when nothing was left to feed.
    bool feedSafe(QByteArrayView bytes);
    QByteArray safeForVterm(QByteArrayView bytes);
    const char *appendText(QByteArray &out, const char *at, const char *end);
    void finishCharacter(QByteArray &out);

    // Where the output stands in an escape, a control sequence or a device
    // control string (ESC P ... ST).
    enum class Control : quint8 { None, Escape, Csi, String, StringEscape };

    VTerm *m_vt = nullptr;
    VTermScreen *m_screen = nullptr;
    int m_rows;
    int m_columns;
    std::deque<Logical> m_scrollback;
    qint64 m_firstSerial = 0;    // the place line of the first line kept
    std::deque<qint64> m_starts; // the stable number of each line's first row
    qint64 m_rowsEnd = 0;        // the stable number after the last row
    bool m_lastOpen = false;     // the last line goes on in the first screen row
    // Per screen row: it wraps into the next, and how it was before narrowing.
    std::vector<char> m_wrapped;
    std::vector<std::optional<Saved>> m_saved;
    // The same of the screen that is not shown.
    std::vector<char> m_otherWrapped;
    std::vector<std::optional<Saved>> m_otherSaved;
    bool m_alternate = false;
    int m_screenSwitches = 0;
    mutable std::vector<TerminalPos> m_screenPlaces; // empty: to be worked out
    // While a run of text is fed: its first row and the rows pushed since.
    bool m_inText = false;
    int m_runRow = 0;
    int m_runPushes = 0;
    Control m_feedControl = Control::None; // where libvterm's parser stands
    // Writes not yet taken, shared with the caller's buffers (no copy), and
    // how far the first of them is taken.
    std::deque<QByteArray> m_pending;
    qsizetype m_pendingAt = 0;
    qint64 m_pendingBytes = 0;
    QTimer *m_feedTimer = nullptr;
    qint64 m_discarded = 0;
    Control m_control = Control::None;
    QByteArray m_escape; // an escape held until its final byte
    // A UTF-8 sequence of the text, read so far.
    char32_t m_utf8Point = 0;
    char32_t m_utf8Least = 0;
    int m_utf8Left = 0;
    int m_csiSeparators = 0;
    bool m_repeatable = false; // a repeat (CSI b) has a character to repeat
    bool m_scrollRegionSet = false; // the output has set a scroll region
    bool m_stringEndsOnBell = false; // a title string, which BEL ends too
    QColor m_defaultFg{0xD4, 0xD4, 0xD4};
    QColor m_defaultBg{0x1E, 0x1E, 0x1E};
};
