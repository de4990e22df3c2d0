#include "widget/terminal_emulator.h"

#include <vterm.h>

#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <climits>
#include <cstring>

namespace {

// The 16 standard colours for the dark background: each readable on it
// (xterm's blue is not), black a shade lighter than it, bright black dim.
constexpr QRgb kPalette[16] = {
    0xFF3F4451, 0xFFE06C75, 0xFF98C379, 0xFFE5C07B, 0xFF61AFEF, 0xFFC678DD, 0xFF56B6C2, 0xFFD7DAE0,
    0xFF858A94, 0xFFFF7A85, 0xFFB5E890, 0xFFF0D08E, 0xFF80C4FF, 0xFFDA9BEB, 0xFF7FD4DE, 0xFFFFFFFF,
};
constexpr uint32_t kContinuation = 0xFFFFFFFFu; // second half of a wide character
// A burst is taken in slices of this size for at most this long per turn of
// the event loop: half a frame, so the view still paints at full rate.
constexpr qsizetype kSliceBytes = 32 * 1024;
constexpr qint64 kSliceBudgetNs = 8'000'000;
// libvterm copies a restored cell's characters up to a terminating zero.
constexpr int kCellChars = VTERM_MAX_CHARS_PER_CELL - 1;
// A wide character needs two columns: libvterm writes past a one-column row.
constexpr int kMinColumns = 2;
// Parameters of a control sequence libvterm has room for.
constexpr int kCsiParameters = 16;

QString fromPoint(uint point)
{
    // libvterm decodes five and six byte sequences too; what is no character
    // shows as the replacement character, one cell each.
    const bool character = point <= 0x10FFFF && !QChar::isSurrogate(point);
    const char32_t c = character ? char32_t(point) : char32_t(QChar::ReplacementCharacter);
    return QString::fromUcs4(&c, 1);
}

// Appends one code point without a string of its own (lines convert cell by cell).
void appendPoint(QString &text, uint point)
{
    if (point < 0xD800 || (point > 0xDFFF && point < 0x10000))
        text += QChar(char16_t(point));
    else
        text += fromPoint(point);
}

bool isCombining(char32_t c)
{
    switch (QChar::category(c)) {
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
        return true;
    default:
        return c == 0x200D || (c >= 0xFE00 && c <= 0xFE0F);
    }
}

// Colours 16 to 255 as xterm has them (the cube and grey ramp server logs
// are written for); libvterm's own cube uses other steps.
QRgb rgbOf(const VTermScreen *screen, VTermColor colour)
{
    if (VTERM_COLOR_IS_INDEXED(&colour) && colour.indexed.idx >= 16) {
        static const int ramp[6] = {0x00, 0x5F, 0x87, 0xAF, 0xD7, 0xFF};
        const int i = colour.indexed.idx;
        if (i < 232) {
            const int n = i - 16;
            return qRgb(ramp[n / 36], ramp[(n / 6) % 6], ramp[n % 6]);
        }
        const int grey = 8 + 10 * (i - 232);
        return qRgb(grey, grey, grey);
    }
    vterm_screen_convert_color_to_rgb(screen, &colour);
    return qRgb(colour.rgb.red, colour.rgb.green, colour.rgb.blue);
}

} // namespace

struct TerminalEmulator::Callbacks {
    static TerminalEmulator *self(void *user) { return static_cast<TerminalEmulator *>(user); }

    static int damage(VTermRect, void *) { return 1; }
    static int moverect(VTermRect, VTermRect, void *) { return 0; }
    static int movecursor(VTermPos, VTermPos, int, void *) { return 1; }
    // Titles, icon names and the like come from the server: ignored. The
    // screen libvterm has just changed to is followed.
    static int settermprop(VTermProp prop, VTermValue *value, void *user)
    {
        if (prop == VTERM_PROP_ALTSCREEN)
            self(user)->switchScreen(value->boolean);
        return 1;
    }
    static int bell(void *) { return 1; }
    static int resize(int, int, void *) { return 1; }
    static int pushline(int cols, const VTermScreenCell *cells, void *user);
    static int popline(int cols, VTermScreenCell *cells, void *user);
    // Answers to queries in the output never go anywhere.
    static void output(const char *, size_t len, void *user) { self(user)->m_discarded += qint64(len); }

    static TerminalLine convert(const VTermScreen *screen, int cols, const VTermScreenCell *cells);
};

namespace {
// The cell's colours and attributes as libvterm keeps them: cells that agree
// here agree in their TerminalAttr, which is worked out once per run.
bool sameLook(const VTermScreenCell &a, const VTermScreenCell &b)
{
    return std::memcmp(&a.fg, &b.fg, sizeof a.fg) == 0 && std::memcmp(&a.bg, &b.bg, sizeof a.bg) == 0
        && a.attrs.bold == b.attrs.bold && a.attrs.underline == b.attrs.underline && a.attrs.italic == b.attrs.italic
        && a.attrs.reverse == b.attrs.reverse && a.attrs.strike == b.attrs.strike;
}

TerminalAttr attrOf(const VTermScreen *screen, const VTermScreenCell &c)
{
    TerminalAttr attr;
    attr.flags = 0;
    if (VTERM_COLOR_IS_DEFAULT_FG(&c.fg))
        attr.flags |= TerminalAttr::DefaultFg;
    if (VTERM_COLOR_IS_DEFAULT_BG(&c.bg))
        attr.flags |= TerminalAttr::DefaultBg;
    attr.fg = rgbOf(screen, c.fg);
    attr.bg = rgbOf(screen, c.bg);
    if (c.attrs.bold)
        attr.flags |= TerminalAttr::Bold;
    if (c.attrs.underline)
        attr.flags |= TerminalAttr::Underline;
    if (c.attrs.italic)
        attr.flags |= TerminalAttr::Italic;
    if (c.attrs.reverse)
        attr.flags |= TerminalAttr::Reverse;
    if (c.attrs.strike)
        attr.flags |= TerminalAttr::Strike;
    return attr;
}
} // namespace

TerminalLine TerminalEmulator::Callbacks::convert(const VTermScreen *screen, int cols, const VTermScreenCell *cells)
{
    // Built in buffers kept from row to row, then copied out at their size:
    // one allocation each, no shrinking afterwards.
    static thread_local QString text;
    static thread_local std::vector<TerminalRun> runs;
    text.resize(0);
    runs.clear();
    text.reserve(2 * cols);
    const VTermScreenCell *look = nullptr; // the cell the last run's attr was worked out from
    TerminalAttr attr;
    int col = 0;
    while (col < cols) {
        VTermScreenCell c = cells[col];
        // A wide cell is stepped over whole, so a second half met here lost
        // its first half (libvterm can leave one behind): it is a blank.
        if (c.chars[0] == kContinuation) {
            c.chars[0] = 0;
            c.width = 1;
        }
        const int width = (c.width == 2 && col + 1 < cols) ? 2 : 1;
        const bool sameAttr = look && sameLook(*look, c);
        if (!sameAttr) {
            attr = attrOf(screen, c);
            look = &cells[col];
        }

        // The readers find a cell's end by the first character that does not
        // combine (isCombining). libvterm combines by a table of its own, so a
        // cell is kept in a form they read back as one cell: a base they would
        // take for a mark starts a run (a run's first character is always a
        // base), and following characters they would take for a base (zero
        // width format characters, nothing visible) are left out. A restored
        // cell holds at most kCellChars characters, so no more are kept.
        const int textStart = int(text.size());
        const uint32_t first = c.chars[0];
        bool markFirst = false;
        if (first == 0) {
            text += QLatin1Char(' ');
        } else if (first < 0x300 && c.chars[1] == 0) {
            // Latin text: no mark, nothing combined.
            text += QChar(char16_t(first));
        } else {
            markFirst = isCombining(first);
            appendPoint(text, first);
            for (int i = 1; i < kCellChars && c.chars[i]; ++i) {
                if (isCombining(c.chars[i]))
                    appendPoint(text, c.chars[i]);
            }
        }
        const int textLength = int(text.size()) - textStart;
        const bool wide = width == 2;
        if (!runs.empty() && !markFirst && sameAttr && runs.back().wide == wide) {
            TerminalRun &run = runs.back();
            run.cells += quint16(width);
            run.textLength += quint16(textLength);
        } else if (!runs.empty() && !markFirst && runs.back().attr == attr && runs.back().wide == wide) {
            // Another look in libvterm's terms, the same once worked out.
            TerminalRun &run = runs.back();
            run.cells += quint16(width);
            run.textLength += quint16(textLength);
        } else {
            runs.push_back(TerminalRun{quint16(col), quint16(width), quint16(textStart), quint16(textLength), wide, attr});
        }
        col += width;
    }
    // Trailing blanks that show nothing are not kept.
    qsizetype textEnd = text.size();
    while (!runs.empty()) {
        TerminalRun &run = runs.back();
        const bool invisible = !run.wide && run.attr.has(TerminalAttr::DefaultBg)
            && !(run.attr.flags & (TerminalAttr::Reverse | TerminalAttr::Underline | TerminalAttr::Strike));
        if (!invisible)
            break;
        while (run.textLength > 0 && text.at(run.textStart + run.textLength - 1) == QLatin1Char(' ')) {
            --run.textLength;
            --run.cells;
        }
        textEnd = run.textStart + run.textLength;
        if (run.cells > 0)
            break;
        runs.pop_back();
    }
    TerminalLine out;
    out.text = QString(text.constData(), textEnd);
    out.runs.assign(runs.cbegin(), runs.cend());
    return out;
}

int TerminalEmulator::Callbacks::pushline(int cols, const VTermScreenCell *cells, void *user)
{
    TerminalEmulator *t = self(user);
    TerminalLine row = convert(t->m_screen, cols, cells);
    // The row wrapped when it was marked so, or when a run of text fed now
    // started on it or above and goes on below it.
    const bool marked = (!t->m_wrapped.empty() && t->m_wrapped.front())
        || (t->m_inText && t->m_runPushes >= t->m_runRow);
    int width = cols;
    if (!t->m_saved.empty()) {
        if (const Saved *saved = t->savedRow(0, row)) {
            width = saved->width;
            row = saved->line;
        }
    }
    const bool wraps = marked && t->rowWraps(0, row, width);
    if (!t->m_wrapped.empty()) {
        t->m_wrapped.erase(t->m_wrapped.begin());
        t->m_wrapped.push_back(0);
    }
    if (!t->m_saved.empty()) {
        t->m_saved.erase(t->m_saved.begin());
        t->m_saved.emplace_back();
    }
    if (t->m_inText)
        ++t->m_runPushes;
    t->pushLine(std::move(row), width, wraps);
    return 1;
}

int TerminalEmulator::Callbacks::popline(int cols, VTermScreenCell *cells, void *user)
{
    TerminalEmulator *t = self(user);
    if (t->m_scrollback.empty())
        return 0;
    // The last row of the last line, as shown at this width.
    Logical &last = t->m_scrollback.back();
    const std::vector<int> starts = t->rowStarts(last.line, cols);
    const int lastStart = starts.back();
    const TerminalLine line = t->slice(last.line, lastStart, INT_MAX);
    const bool continues = t->m_lastOpen;
    t->m_rowsEnd -= last.rows;
    if (starts.size() == 1) {
        t->m_scrollback.pop_back();
        t->m_starts.pop_back();
        t->m_lastOpen = false;
    } else {
        last.line = t->slice(last.line, 0, lastStart);
        last.next = lastStart;
        last.rows = int(t->rowStarts(last.line, t->m_columns).size());
        t->m_rowsEnd += last.rows;
        t->m_lastOpen = true;
    }
    if (!t->m_wrapped.empty()) {
        t->m_wrapped.insert(t->m_wrapped.begin(), continues ? 1 : 0);
        t->m_wrapped.pop_back();
    }
    if (!t->m_saved.empty()) {
        t->m_saved.insert(t->m_saved.begin(), std::optional<Saved>());
        t->m_saved.pop_back();
    }

    VTermColor defFg, defBg;
    vterm_state_get_default_colors(vterm_obtain_state(t->m_vt), &defFg, &defBg);
    for (int c = 0; c < cols; ++c) {
        cells[c] = VTermScreenCell{};
        cells[c].width = 1;
        cells[c].fg = defFg;
        cells[c].bg = defBg;
    }
    for (const TerminalRun &run : line.runs) {
        VTermColor fg, bg;
        vterm_color_rgb(&fg, qRed(run.attr.fg), qGreen(run.attr.fg), qBlue(run.attr.fg));
        vterm_color_rgb(&bg, qRed(run.attr.bg), qGreen(run.attr.bg), qBlue(run.attr.bg));
        if (run.attr.has(TerminalAttr::DefaultFg))
            fg = defFg;
        if (run.attr.has(TerminalAttr::DefaultBg))
            bg = defBg;
        const QList<uint> points = line.text.mid(run.textStart, run.textLength).toUcs4();
        int col = int(run.column) - 1;
        int chars = 0;
        for (uint p : points) {
            if (col >= int(run.column) && isCombining(p)) {
                if (chars < kCellChars) {
                    if (cells[col].chars[0] == 0)
                        cells[col].chars[0] = ' ';
                    cells[col].chars[chars++] = p;
                }
                continue;
            }
            col = col < int(run.column) ? int(run.column) : col + (run.wide ? 2 : 1);
            if (col >= cols)
                break;
            chars = 0;
            cells[col].chars[chars++] = p == ' ' ? 0 : p;
            const bool wide = run.wide && col + 1 < cols;
            cells[col].width = wide ? 2 : 1;
            if (wide)
                cells[col + 1].chars[0] = kContinuation;
        }
        for (int c = run.column; c < std::min(cols, run.column + run.cells); ++c) {
            VTermScreenCell &cell = cells[c];
            cell.fg = fg;
            cell.bg = bg;
            cell.attrs.bold = run.attr.has(TerminalAttr::Bold);
            cell.attrs.underline = run.attr.has(TerminalAttr::Underline) ? VTERM_UNDERLINE_SINGLE : 0;
            cell.attrs.italic = run.attr.has(TerminalAttr::Italic);
            cell.attrs.reverse = run.attr.has(TerminalAttr::Reverse);
            cell.attrs.strike = run.attr.has(TerminalAttr::Strike);
        }
    }
    return 1;
}

TerminalEmulator::TerminalEmulator(int rows, int columns, QObject *parent)
    : QObject(parent), m_rows(std::max(1, rows)), m_columns(std::max(kMinColumns, columns))
{
    m_vt = vterm_new(m_rows, m_columns);
    vterm_set_utf8(m_vt, 1);
    vterm_output_set_callback(m_vt, &Callbacks::output, this);
    m_screen = vterm_obtain_screen(m_vt);
    static const VTermScreenCallbacks callbacks{
        &Callbacks::damage,   &Callbacks::moverect, &Callbacks::movecursor, &Callbacks::settermprop,
        &Callbacks::bell,     &Callbacks::resize,   &Callbacks::pushline,   &Callbacks::popline,
    };
    vterm_screen_set_callbacks(m_screen, &callbacks, this);
    // Full-screen programs draw on a screen of their own and give the main
    // one back as it was.
    vterm_screen_enable_altscreen(m_screen, 1);
    vterm_screen_set_damage_merge(m_screen, VTERM_DAMAGE_SCROLL);
    VTermState *state = vterm_obtain_state(m_vt);
    VTermColor fg, bg;
    vterm_color_rgb(&fg, quint8(m_defaultFg.red()), quint8(m_defaultFg.green()), quint8(m_defaultFg.blue()));
    vterm_color_rgb(&bg, quint8(m_defaultBg.red()), quint8(m_defaultBg.green()), quint8(m_defaultBg.blue()));
    vterm_state_set_default_colors(state, &fg, &bg);
    vterm_state_set_bold_highbright(state, 1);
    vterm_screen_reset(m_screen, 1);
    m_wrapped.assign(size_t(m_rows), 0);
    m_otherWrapped.assign(size_t(m_rows), 0);
    for (int i = 0; i < 16; ++i) {
        VTermColor colour;
        const QRgb rgb = kPalette[i];
        vterm_color_rgb(&colour, quint8(qRed(rgb)), quint8(qGreen(rgb)), quint8(qBlue(rgb)));
        vterm_state_set_palette_color(state, i, &colour);
    }

    m_feedTimer = new QTimer(this);
    m_feedTimer->setSingleShot(true);
    m_feedTimer->setInterval(0);
    connect(m_feedTimer, &QTimer::timeout, this, &TerminalEmulator::feedPending);
}

TerminalEmulator::~TerminalEmulator()
{
    vterm_free(m_vt);
}

namespace {

constexpr char kReplacement[] = "\xEF\xBF\xBD"; // U+FFFD in UTF-8

// libvterm 0.1 combines U+302A..U+302F, U+3099 and U+309A with the character
// before and also counts them as wide: a few of them in a row, or one in a
// narrow window, make it write outside its screen.
bool miscountedMark(char32_t c)
{
    return (c >= 0x302A && c <= 0x302F) || c == 0x3099 || c == 0x309A;
}

void appendUtf8(QByteArray &out, char32_t c)
{
    if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
    }
    out += char(0x80 | (c & 0x3F));
}

} // namespace

// Text between escapes. ASCII goes through in runs; everything else is
// decoded here, so libvterm only ever reads well-formed UTF-8: it carries a
// sequence across controls and stray bytes into characters nobody sent, reads
// C1 controls (U+0080..U+009F) as the start of device control strings, and
// miscounts some marks. What cannot be read shows as U+FFFD; C1 controls and
// those marks are left out. A sequence may continue in the next write.
// Returns where the text ends: at an escape or at the end.
const char *TerminalEmulator::appendText(QByteArray &out, const char *at, const char *end)
{
    while (at < end) {
        const uchar u = uchar(*at);
        if (m_utf8Left > 0) {
            if ((u & 0xC0) == 0x80) {
                m_utf8Point = (m_utf8Point << 6) | (u & 0x3F);
                ++at;
                if (--m_utf8Left == 0)
                    finishCharacter(out);
                continue;
            }
            // Broken off: what came so far is unreadable, this byte starts anew.
            out += kReplacement;
            m_utf8Left = 0;
            m_repeatable = false;
        }
        if (u < 0x80) {
            const char *run = at;
            while (at < end && uchar(*at) < 0x80 && *at != '\x1b')
                ++at;
            for (const char *p = at; p != run;) {
                // Only after plain ASCII is there surely a character to repeat.
                const uchar last = uchar(*--p);
                if (last >= 0x20 && last != 0x7F) {
                    m_repeatable = true;
                    break;
                }
            }
            out.append(run, at - run);
            if (at < end && *at == '\x1b')
                return at;
            continue;
        }
        ++at;
        if (u >= 0xC2 && u <= 0xDF) {
            m_utf8Left = 1;
            m_utf8Point = u & 0x1F;
            m_utf8Least = 0x80;
        } else if (u >= 0xE0 && u <= 0xEF) {
            m_utf8Left = 2;
            m_utf8Point = u & 0x0F;
            m_utf8Least = 0x800;
        } else if (u >= 0xF0 && u <= 0xF4) {
            m_utf8Left = 3;
            m_utf8Point = u & 0x07;
            m_utf8Least = 0x10000;
        } else {
            out += kReplacement;
            m_repeatable = false;
        }
    }
    return end;
}

void TerminalEmulator::finishCharacter(QByteArray &out)
{
    const char32_t c = m_utf8Point;
    m_repeatable = false;
    if (c < m_utf8Least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        out += kReplacement;
    else if (c >= 0x80 && c <= 0x9F)
        return;
    else if (!miscountedMark(c))
        appendUtf8(out, c);
}

// libvterm 0.1 crashes on status requests it does not know (ESC P $ q ...)
// and writes past its room for the parameters of a control sequence. Device
// control, title and the other strings carry nothing this emulator shows (a
// title is ignored), so they never reach it, and parameters beyond its room
// are left out, also across writes. Its escape state keeps going through
// intermediates, controls and stray bytes up to the final byte, so an escape
// is held until that byte says whether a string starts.
QByteArray TerminalEmulator::safeForVterm(QByteArrayView bytes)
{
    QByteArray out;
    out.reserve(bytes.size() + m_escape.size());
    const char *at = bytes.data();
    const char *const end = at + bytes.size();
    while (at < end) {
        if (m_control == Control::None) {
            // The text breaks off a character an escape interrupts.
            at = appendText(out, at, end);
            if (at == end)
                break;
            m_escape = QByteArray(1, '\x1b');
            m_control = Control::Escape;
            ++at;
            continue;
        }
        const char c = *at++;
        const uchar u = uchar(c);
        switch (m_control) {
        case Control::None:
            break;
        case Control::Escape:
            if (c == '\x1b') {
                m_escape = QByteArray(1, c); // a new escape drops the unfinished one
            } else if (c == 'P' || c == ']' || c == 'X' || c == '^' || c == '_') {
                // Device control, title and other strings: nothing of them shows.
                m_escape.clear();
                m_control = Control::String;
                m_stringEndsOnBell = c == ']';
            } else if (c == '\x18' || c == '\x1a') { // CAN and SUB cancel it
                out += c;
                m_escape.clear();
                m_control = Control::None;
            } else if (u < 0x20) {
                out += c; // controls run in the middle of an escape
            } else if (u >= 0x80) {
                // No sequence holds such a byte: left out, so libvterm never
                // takes it for part of a character.
            } else if (u < 0x30 || u == 0x7F) {
                m_escape += c; // intermediates and stray bytes
            } else {
                out += m_escape;
                out += c;
                m_escape.clear();
                m_control = c == '[' ? Control::Csi : Control::None;
                m_csiSeparators = 0;
            }
            break;
        case Control::Csi:
            // libvterm keeps 16 parameters and writes past them: those beyond
            // are left out.
            if (c == '\x1b') {
                m_escape = QByteArray(1, c);
                m_control = Control::Escape;
            } else if (u >= 0x30 && u < 0x40) {
                if (c == ';' || c == ':')
                    ++m_csiSeparators;
                if (m_csiSeparators < kCsiParameters)
                    out += c;
            } else if (u >= 0x80) {
                // left out, as in an escape
            } else if (c == 'b' && !m_repeatable) {
                // libvterm repeats the last character until the count is
                // reached, forever when it has none of width: CAN ends the
                // sequence instead.
                out += '\x18';
                m_control = Control::None;
            } else {
                out += c;
                if (c == 'r')
                    m_scrollRegionSet = true;
                if ((u >= 0x40 && u < 0x7F) || c == '\x18' || c == '\x1a')
                    m_control = Control::None;
            }
            break;
        case Control::String:
            if (c == '\x1b')
                m_control = Control::StringEscape;
            else if (c == '\x18' || c == '\x1a' || (c == '\x07' && m_stringEndsOnBell))
                m_control = Control::None;
            break;
        case Control::StringEscape:
            if (c == '\\') {
                m_control = Control::None;
            } else if (c == '\x1b') {
                // still at the string's end
            } else {
                // Another escape ends the string and starts anew.
                m_control = Control::Escape;
                m_escape = QByteArray(1, '\x1b');
                const QByteArray rest = safeForVterm(QByteArray(1, c));
                out += rest;
            }
            break;
        }
    }
    return out;
}

void TerminalEmulator::write(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return;
    if (m_pendingBytes > 0) {
        // Behind a burst: in order, after it.
        m_pending.push_back(bytes);
        m_pendingBytes += bytes.size();
        return;
    }
    // Filtered slice by slice as well: a burst is not read whole before it shows.
    const qsizetype now = std::min(bytes.size(), kImmediateBytes);
    const bool fed = feedSafe(QByteArrayView(bytes).first(now));
    if (now < bytes.size()) {
        m_pending.push_back(bytes);
        m_pendingAt = now;
        m_pendingBytes = bytes.size() - now;
        m_feedTimer->start();
    } else if (!fed) {
        return;
    }
    emit contentChanged();
}

bool TerminalEmulator::feedSafe(QByteArrayView bytes)
{
    const QByteArray safe = safeForVterm(bytes);
    if (safe.isEmpty())
        return false;
    feed(safe.constData(), safe.size());
    return true;
}

namespace {
// The length of a whole colour sequence (CSI ... m) at p, else 0: it moves
// no cursor and pushes no row, so it may go along with the text around it.
qsizetype colourSequenceAt(const char *p, const char *end)
{
    if (end - p < 3 || p[0] != '\x1b' || p[1] != '[')
        return 0;
    for (const char *q = p + 2; q < end; ++q) {
        const uchar u = uchar(*q);
        if (u == 'm')
            return q + 1 - p;
        if (u < 0x30 || u >= 0x40)
            return 0;
    }
    return 0;
}
} // namespace

// Runs of text go to libvterm on their own, with the colour changes within
// them: a row they leave for the next wrapped there (text has no line feeds).
// Other escapes and controls between them go as they come; only where
// libvterm's parser stands is followed here.
void TerminalEmulator::feed(const char *bytes, qsizetype length)
{
    qsizetype at = 0;
    while (at < length) {
        const qsizetype start = at;
        if (m_feedControl == Control::None && uchar(bytes[at]) >= 0x20 && bytes[at] != 0x7F) {
            while (at < length) {
                if (uchar(bytes[at]) >= 0x20 && bytes[at] != 0x7F) {
                    ++at;
                    continue;
                }
                const qsizetype colour = colourSequenceAt(bytes + at, bytes + length);
                if (colour == 0)
                    break;
                at += colour;
            }
            VTermPos before;
            vterm_state_get_cursorpos(vterm_obtain_state(m_vt), &before);
            m_inText = true;
            m_runRow = before.row;
            m_runPushes = 0;
            vterm_input_write(m_vt, bytes + start, size_t(at - start));
            m_inText = false;
            VTermPos after;
            vterm_state_get_cursorpos(vterm_obtain_state(m_vt), &after);
            for (int row = std::max(0, before.row - m_runPushes); row < after.row && row < int(m_wrapped.size()); ++row)
                m_wrapped[size_t(row)] = 1;
            continue;
        }
        while (at < length) {
            const char c = bytes[at];
            const uchar u = uchar(c);
            if (m_feedControl == Control::None && u >= 0x20 && c != 0x7F)
                break;
            ++at;
            if (c == '\x1b') {
                m_feedControl = Control::Escape;
            } else if (c == '\x18' || c == '\x1a') {
                m_feedControl = Control::None;
            } else if (u < 0x20 || c == 0x7F) {
                // a control, also in the middle of an escape
            } else if (m_feedControl == Control::Escape) {
                if (c == '[')
                    m_feedControl = Control::Csi;
                else if (u >= 0x30)
                    m_feedControl = Control::None;
            } else if (m_feedControl == Control::Csi && u >= 0x40 && u < 0x7F) {
                m_feedControl = Control::None;
            }
        }
        vterm_input_write(m_vt, bytes + start, size_t(at - start));
    }
    vterm_screen_flush_damage(m_screen);
    m_screenPlaces.clear();
}

void TerminalEmulator::feedPending()
{
    QElapsedTimer budget;
    budget.start();
    while (!m_pending.empty() && budget.nsecsElapsed() < kSliceBudgetNs) {
        const QByteArray &front = m_pending.front();
        const qsizetype n = std::min(kSliceBytes, front.size() - m_pendingAt);
        feedSafe(QByteArrayView(front).sliced(m_pendingAt, n));
        m_pendingAt += n;
        m_pendingBytes -= n;
        if (m_pendingAt == front.size()) {
            m_pending.pop_front();
            m_pendingAt = 0;
        }
    }
    if (!m_pending.empty())
        m_feedTimer->start();
    emit contentChanged();
}

void TerminalEmulator::resize(int rows, int columns)
{
    rows = std::max(1, rows);
    columns = std::max(kMinColumns, columns);
    if (rows == m_rows && columns == m_columns)
        return;
    if (m_scrollRegionSet && rows < m_rows) {
        // libvterm keeps a scroll region below the new last row and then
        // scrolls with a negative size: the region becomes the whole screen,
        // as on a terminal that is resized, and the cursor stays where it was.
        VTermPos pos;
        vterm_state_get_cursorpos(vterm_obtain_state(m_vt), &pos);
        const QByteArray reset =
            "\x1b[r\x1b[" + QByteArray::number(pos.row + 1) + ';' + QByteArray::number(pos.col + 1) + 'H';
        feed(reset.constData(), reset.size());
        m_scrollRegionSet = false;
    }
    if (columns < m_columns) {
        // libvterm cuts its rows at the new width: what they held is kept,
        // and shown again while the screen still shows its start.
        m_saved.resize(size_t(m_rows));
        for (int row = 0; row < m_rows; ++row) {
            const TerminalLine shown = shownRow(row);
            std::optional<Saved> &saved = m_saved[size_t(row)];
            if (saved && savedRow(row, shown))
                saved->cutAt = std::min(saved->cutAt, columns);
            else if (shown.columns() > columns)
                saved = Saved{shown, m_columns, columns};
            else
                saved.reset();
        }
    }
    const bool rewraps = columns != m_columns;
    m_rows = rows;
    m_columns = columns;
    // The scroll-back first: libvterm takes rows back from it at the new width.
    if (rewraps)
        rewrap();
    vterm_set_size(m_vt, rows, columns);
    m_wrapped.resize(size_t(rows), 0);
    if (!m_saved.empty())
        m_saved.resize(size_t(rows));
    m_otherWrapped.resize(size_t(rows), 0);
    if (!m_otherSaved.empty())
        m_otherSaved.resize(size_t(rows));
    // Lines it moves to the scroll-back can leave libvterm's cursor above the
    // screen, where the next erase writes outside it: back onto the screen.
    VTermPos pos;
    vterm_state_get_cursorpos(vterm_obtain_state(m_vt), &pos);
    if (pos.row < 0 || pos.row >= rows || pos.col < 0 || pos.col >= columns) {
        const QByteArray home = "\x1b[" + QByteArray::number(std::clamp(pos.row, 0, rows - 1) + 1) + ';'
            + QByteArray::number(std::clamp(pos.col, 0, columns - 1) + 1) + 'H';
        feed(home.constData(), home.size());
    }
    vterm_screen_flush_damage(m_screen);
    m_screenPlaces.clear();
    emit contentChanged();
}

void TerminalEmulator::switchScreen(bool alternate)
{
    if (alternate == m_alternate)
        return;
    // What is known of the main screen's rows waits with it.
    std::swap(m_wrapped, m_otherWrapped);
    std::swap(m_saved, m_otherSaved);
    if (alternate) {
        m_wrapped.assign(size_t(m_rows), 0);
        m_saved.clear();
    }
    m_wrapped.resize(size_t(m_rows), 0);
    if (!m_saved.empty())
        m_saved.resize(size_t(m_rows));
    m_alternate = alternate;
    ++m_screenSwitches;
    m_screenPlaces.clear();
}

TerminalAttr TerminalEmulator::blankAttr() const
{
    TerminalAttr attr;
    attr.fg = m_defaultFg.rgb();
    attr.bg = m_defaultBg.rgb();
    return attr;
}

// Where each row of a line starts at a width: every `width` cells, a wide
// character that would be cut in two moved to the next row.
std::vector<int> TerminalEmulator::rowStarts(const TerminalLine &line, int width) const
{
    width = std::max(kMinColumns, width);
    std::vector<int> starts{0};
    int rowStart = 0;
    for (const TerminalRun &run : line.runs) {
        const int end = run.column + run.cells;
        while (end > rowStart + width) {
            int next = rowStart + width;
            if (run.wide && next > run.column && (next - run.column) % 2 == 1)
                --next;
            if (next <= rowStart)
                next = rowStart + 2;
            starts.push_back(next);
            rowStart = next;
        }
    }
    return starts;
}

// Adjacent runs of the same look become one, trailing blanks that show
// nothing go: the form libvterm's rows are read in.
void TerminalEmulator::normalize(TerminalLine &line) const
{
    std::vector<TerminalRun> runs;
    runs.reserve(line.runs.size());
    for (const TerminalRun &run : line.runs) {
        if (!runs.empty()) {
            TerminalRun &back = runs.back();
            const QStringView first = QStringView(line.text).sliced(run.textStart, run.textLength);
            const bool markFirst = !first.isEmpty() && isCombining(first.toUcs4().value(0));
            if (back.attr == run.attr && back.wide == run.wide && !markFirst
                && back.column + back.cells == run.column) {
                back.cells += run.cells;
                back.textLength += run.textLength;
                continue;
            }
        }
        runs.push_back(run);
    }
    while (!runs.empty()) {
        TerminalRun &run = runs.back();
        const bool invisible = !run.wide && run.attr.has(TerminalAttr::DefaultBg)
            && !(run.attr.flags & (TerminalAttr::Reverse | TerminalAttr::Underline | TerminalAttr::Strike));
        if (!invisible)
            break;
        while (run.textLength > 0 && run.cells > 0 && line.text.at(run.textStart + run.textLength - 1) == QLatin1Char(' ')) {
            --run.textLength;
            --run.cells;
        }
        line.text.truncate(run.textStart + run.textLength);
        if (run.cells > 0)
            break;
        runs.pop_back();
    }
    if (runs.empty())
        line.text.clear();
    line.runs = std::move(runs);
}

// The cells of a line from one column to another, moved to column 0.
TerminalLine TerminalEmulator::slice(const TerminalLine &line, int from, int to) const
{
    TerminalLine out;
    for (const TerminalRun &run : line.runs) {
        const int end = run.column + run.cells;
        if (end <= from || run.column >= to)
            continue;
        const int step = run.wide ? 2 : 1;
        TerminalRun piece = run;
        piece.textStart = quint16(out.text.size());
        const QStringView text = QStringView(line.text).sliced(run.textStart, run.textLength);
        if (run.column >= from && end <= to) {
            out.text += text;
        } else if (text.size() * step == run.cells) {
            // One character per cell.
            const int a = (std::max(from, int(run.column)) - run.column) / step;
            const int b = (std::min(to, end) - run.column + step - 1) / step;
            out.text += text.sliced(a, b - a);
            piece.column = quint16(run.column + a * step);
            piece.cells = quint16((b - a) * step);
        } else {
            // Marks or characters beyond the BMP: walked cell by cell.
            int col = run.column - step;
            int first = -1;
            int cells = 0;
            for (const char32_t p : text.toUcs4()) {
                if (!(isCombining(p) && col >= run.column)) {
                    col += step;
                    if (col >= from && col < to) {
                        if (first < 0)
                            first = col;
                        cells += step;
                    }
                }
                if (col >= from && col < to)
                    appendPoint(out.text, p);
            }
            if (first < 0)
                continue;
            piece.column = quint16(first);
            piece.cells = quint16(cells);
        }
        piece.column = quint16(piece.column - from);
        piece.textLength = quint16(out.text.size() - piece.textStart);
        if (piece.cells > 0)
            out.runs.push_back(piece);
    }
    normalize(out);
    return out;
}

void TerminalEmulator::dropExcess()
{
    while (scrollbackCount() > kScrollbackLimit && !m_scrollback.empty()) {
        m_scrollback.pop_front();
        m_starts.pop_front();
        ++m_firstSerial;
    }
    if (m_scrollback.empty())
        m_lastOpen = false;
}

void TerminalEmulator::rewrap()
{
    qint64 at = droppedLines();
    for (size_t i = 0; i < m_scrollback.size(); ++i) {
        m_starts[i] = at;
        m_scrollback[i].rows = int(rowStarts(m_scrollback[i].line, m_columns).size());
        at += m_scrollback[i].rows;
    }
    m_rowsEnd = at;
    dropExcess();
}

void TerminalEmulator::pushLine(TerminalLine line, int width, bool wraps)
{
    if (m_lastOpen && !m_scrollback.empty()) {
        Logical &last = m_scrollback.back();
        if (last.next + width <= kMaxLineCells && last.line.text.size() + line.text.size() + width < 0xFFFF) {
            TerminalLine &joined = last.line;
            if (!line.runs.empty()) {
                if (joined.columns() < last.next) {
                    const int blanks = last.next - joined.columns();
                    joined.runs.push_back(TerminalRun{quint16(joined.columns()), quint16(blanks),
                                                      quint16(joined.text.size()), quint16(blanks), false, blankAttr()});
                    joined.text += QString(blanks, QLatin1Char(' '));
                }
                const int textAt = int(joined.text.size());
                for (TerminalRun run : line.runs) {
                    run.column = quint16(run.column + last.next);
                    run.textStart = quint16(run.textStart + textAt);
                    joined.runs.push_back(run);
                }
                joined.text += line.text;
                normalize(joined);
            }
            last.next += width;
            m_rowsEnd -= last.rows;
            last.rows = int(rowStarts(joined, m_columns).size());
            m_rowsEnd += last.rows;
            m_lastOpen = wraps;
            dropExcess();
            return;
        }
    }
    Logical logical{std::move(line), width, 1};
    logical.line.text.squeeze();
    logical.rows = int(rowStarts(logical.line, m_columns).size());
    m_starts.push_back(m_rowsEnd);
    m_rowsEnd += logical.rows;
    m_scrollback.push_back(std::move(logical));
    m_lastOpen = wraps;
    dropExcess();
}

TerminalLine TerminalEmulator::shownRow(int row) const
{
    std::vector<VTermScreenCell> cells(static_cast<size_t>(m_columns));
    for (int c = 0; c < m_columns; ++c)
        vterm_screen_get_cell(m_screen, VTermPos{row, c}, &cells[size_t(c)]);
    return Callbacks::convert(m_screen, m_columns, cells.data());
}

// A row saved before narrowing, while libvterm's row is still its start.
const TerminalEmulator::Saved *TerminalEmulator::savedRow(int row, const TerminalLine &shown) const
{
    if (row < 0 || row >= int(m_saved.size()) || !m_saved[size_t(row)])
        return nullptr;
    const Saved &saved = *m_saved[size_t(row)];
    if (shown.columns() > saved.cutAt)
        return nullptr;
    const TerminalLine start = slice(saved.line, 0, saved.cutAt);
    const bool same = start.text == shown.text
        && std::equal(start.runs.begin(), start.runs.end(), shown.runs.begin(), shown.runs.end(),
                      [](const TerminalRun &a, const TerminalRun &b) {
                          return a.column == b.column && a.cells == b.cells && a.textLength == b.textLength
                              && a.wide == b.wide && a.attr == b.attr;
                      });
    return same ? &saved : nullptr;
}

// A row wraps only when it is full: a mark left on a row the output later
// cleared or rewrote does not join it to the next.
bool TerminalEmulator::rowWraps(int, const TerminalLine &shown, int width) const
{
    return shown.columns() >= width - 1;
}

TerminalLine TerminalEmulator::screenLine(int row) const
{
    TerminalLine shown = shownRow(row);
    if (const Saved *saved = savedRow(row, shown))
        return saved->line;
    return shown;
}

int TerminalEmulator::logicalAt(int index, int *rowInLine) const
{
    const qint64 stable = droppedLines() + index;
    const auto it = std::upper_bound(m_starts.begin(), m_starts.end(), stable);
    const int i = int(it - m_starts.begin()) - 1;
    *rowInLine = int(stable - m_starts[size_t(i)]);
    return i;
}

bool TerminalEmulator::continues(int index) const
{
    if (index < 0 || index >= lineCount() - 1)
        return false;
    if (index < scrollbackCount()) {
        int row = 0;
        const int i = logicalAt(index, &row);
        return row + 1 < m_scrollback[size_t(i)].rows || (i + 1 == int(m_scrollback.size()) && m_lastOpen);
    }
    const int row = index - scrollbackCount();
    if (row >= int(m_wrapped.size()) || !m_wrapped[size_t(row)])
        return false;
    const TerminalLine shown = shownRow(row);
    if (const Saved *saved = savedRow(row, shown))
        return rowWraps(row, saved->line, saved->width);
    return rowWraps(row, shown, m_columns);
}

// Where each screen row starts in the output's lines: the rows that wrap
// into the next go on one line, as they will when they scroll away, and the
// first row goes on the last line of the scroll-back while that is open.
const std::vector<TerminalPos> &TerminalEmulator::screenPlaces() const
{
    if (m_screenPlaces.size() == size_t(m_rows))
        return m_screenPlaces;
    m_screenPlaces.assign(size_t(m_rows), TerminalPos{});
    TerminalPos at{m_firstSerial + qint64(m_scrollback.size()), 0};
    qsizetype text = 0;
    bool joins = false;
    if (!m_alternate && m_lastOpen && !m_scrollback.empty()) {
        joins = true;
        at = TerminalPos{at.line - 1, m_scrollback.back().next};
        text = m_scrollback.back().line.text.size();
    }
    for (int row = 0; row < m_rows; ++row) {
        const TerminalLine shown = shownRow(row);
        const Saved *saved = savedRow(row, shown);
        const TerminalLine &content = saved ? saved->line : shown;
        const int width = saved ? saved->width : m_columns;
        // As pushLine joins: a line that would grow too long starts anew.
        if (joins && !(at.cell + width <= kMaxLineCells && text + content.text.size() + width < 0xFFFF)) {
            at = TerminalPos{at.line + 1, 0};
            text = 0;
        }
        m_screenPlaces[size_t(row)] = at;
        joins = row < int(m_wrapped.size()) && m_wrapped[size_t(row)] && rowWraps(row, content, width);
        if (joins) {
            at.cell += width;
            text += content.text.size() + 1;
        } else {
            at = TerminalPos{at.line + 1, 0};
            text = 0;
        }
    }
    return m_screenPlaces;
}

TerminalPos TerminalEmulator::positionAt(int index, int column) const
{
    index = std::clamp(index, 0, lineCount() - 1);
    if (index < scrollbackCount()) {
        int row = 0;
        const int i = logicalAt(index, &row);
        const std::vector<int> starts = rowStarts(m_scrollback[size_t(i)].line, m_columns);
        return TerminalPos{m_firstSerial + i, starts[size_t(std::min(row, int(starts.size()) - 1))] + column};
    }
    const TerminalPos start = screenPlaces()[size_t(index - scrollbackCount())];
    return TerminalPos{start.line, start.cell + column};
}

bool TerminalEmulator::locate(const TerminalPos &pos, int *index, int *column) const
{
    if (pos.line < m_firstSerial)
        return false;
    const qint64 i = pos.line - m_firstSerial;
    if (i < qint64(m_scrollback.size())) {
        const Logical &logical = m_scrollback[size_t(i)];
        // The last line, while open, goes on in the screen's first row.
        const bool onScreen = i + 1 == qint64(m_scrollback.size()) && m_lastOpen && !m_alternate
            && pos.cell >= logical.next;
        if (!onScreen) {
            const std::vector<int> starts = rowStarts(logical.line, m_columns);
            const int k = int(std::upper_bound(starts.begin(), starts.end(), pos.cell) - starts.begin()) - 1;
            *index = int(m_starts[size_t(i)] - droppedLines()) + std::max(0, k);
            *column = std::max(0, pos.cell - starts[size_t(std::max(0, k))]);
            return true;
        }
    }
    const std::vector<TerminalPos> &places = screenPlaces();
    int row = 0;
    while (row + 1 < int(places.size()) && !(pos < places[size_t(row) + 1]))
        ++row;
    const TerminalPos &start = places[size_t(row)];
    *index = scrollbackCount() + row;
    if (pos < start)
        *column = 0;
    else if (pos.line > start.line)
        *column = rowWidth(*index);
    else
        *column = pos.cell - start.cell;
    return true;
}

int TerminalEmulator::rowWidth(int index) const
{
    if (index >= 0 && index < scrollbackCount()) {
        // The cells the row takes of its line: a wide character moved to
        // the next row leaves one out, and the last row of a line that goes
        // on in the screen ends where the screen's first row joins it.
        int row = 0;
        const Logical &logical = m_scrollback[size_t(logicalAt(index, &row))];
        const std::vector<int> starts = rowStarts(logical.line, m_columns);
        if (row + 1 < int(starts.size()))
            return starts[size_t(row) + 1] - starts[size_t(row)];
        return std::max(0, logical.next - starts.back());
    }
    const int row = index - scrollbackCount();
    if (row < 0 || row >= m_rows)
        return m_columns;
    const Saved *saved = savedRow(row, shownRow(row));
    return saved ? saved->width : m_columns;
}

// Asked of libvterm: a resize moves the cursor without telling, and a cursor
// report can stand outside a small screen.
QPoint TerminalEmulator::cursor() const
{
    VTermPos pos;
    vterm_state_get_cursorpos(vterm_obtain_state(m_vt), &pos);
    return QPoint(std::clamp(pos.col, 0, m_columns - 1), std::clamp(pos.row, 0, m_rows - 1));
}

TerminalLine TerminalEmulator::line(int index) const
{
    if (index < 0 || index >= lineCount())
        return {};
    if (index < scrollbackCount()) {
        int row = 0;
        const Logical &logical = m_scrollback[size_t(logicalAt(index, &row))];
        if (logical.rows == 1)
            return logical.line;
        const std::vector<int> starts = rowStarts(logical.line, m_columns);
        const int from = starts[size_t(row)];
        const int to = row + 1 < int(starts.size()) ? starts[size_t(row) + 1] : INT_MAX;
        return slice(logical.line, from, to);
    }
    return screenLine(index - scrollbackCount());
}

TerminalCell TerminalEmulator::cell(int index, int column) const
{
    const TerminalLine l = line(index);
    for (const TerminalRun &run : l.runs) {
        if (column < run.column || column >= run.column + run.cells)
            continue;
        TerminalCell out;
        out.attr = run.attr;
        out.width = run.wide ? 2 : 1;
        const int step = run.wide ? 2 : 1;
        if (run.wide && (column - run.column) % 2 == 1)
            return TerminalCell{QString(), 0, run.attr}; // second half
        // Walk the run's characters (a cell may hold a base and marks).
        const QList<uint> points = l.text.mid(run.textStart, run.textLength).toUcs4();
        int col = run.column - step;
        for (uint p : points) {
            if (isCombining(p) && col >= run.column) {
                if (col == column)
                    out.text += fromPoint(p);
                continue;
            }
            col += step;
            if (col > column)
                break;
            if (col == column)
                out.text = fromPoint(p);
        }
        if (out.text == QLatin1String(" "))
            out.text.clear();
        return out;
    }
    return TerminalCell{};
}

QString TerminalEmulator::text(int index, int fromColumn, int toColumn, bool trimmed) const
{
    const TerminalLine l = line(index);
    if (toColumn < 0)
        toColumn = std::max(l.columns(), m_columns);
    QString out;
    for (const TerminalRun &run : l.runs) {
        const int step = run.wide ? 2 : 1;
        const QList<uint> points = l.text.mid(run.textStart, run.textLength).toUcs4();
        int col = run.column - step;
        bool inRange = false;
        for (uint p : points) {
            if (!(isCombining(p) && col >= run.column)) {
                col += step;
                inRange = col >= fromColumn && col < toColumn;
            }
            if (inRange)
                out += fromPoint(p);
        }
        // Blank cells between runs never exist: runs are contiguous.
    }
    while (trimmed && out.endsWith(QLatin1Char(' ')))
        out.chop(1);
    // Columns before the first stored cell are blanks.
    return out;
}
