#include "screens/dashboard/gameserver/gameserver_file_editor_screen.h"

#include "main.h"
#include "screens/screen_cycle.h"
#include "tavrel.h"
#include "theme/app_theme.h"
#include "theme/monospace.h"
#include "theme/icons.h"
#include "ui/flat_app_bar.h"
#include "ui/overlays.h"
#include "ui/spinner.h"
#include "clock.h"

#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QResizeEvent>
#include <QPushButton>
#include <QStackedWidget>
#include <QTextDocument>
#include <QToolButton>
#include <QVBoxLayout>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace {

// Only LF and CRLF end a line of the file.
struct RawLine {
    QString content;
    QString ending; // "\r\n", "\n" or "" (the last line)
};

QList<RawLine> splitRaw(const QString &text)
{
    QList<RawLine> lines;
    qsizetype start = 0;
    for (;;) {
        const qsizetype nl = text.indexOf(QLatin1Char('\n'), start);
        if (nl < 0) {
            lines.append({text.mid(start), QString()});
            return lines;
        }
        const bool crlf = nl > start && text.at(nl - 1) == QLatin1Char('\r');
        lines.append({text.mid(start, nl - start - (crlf ? 1 : 0)),
                      crlf ? QStringLiteral("\r\n") : QStringLiteral("\n")});
        start = nl + 1;
    }
}

// The editor also breaks a line at a lone CR, U+2028, U+2029 and the two
// frame marks (U+FDD0, U+FDD1): one line of the file can be several in the
// editor. Its pieces there and the characters between them.
bool breaksInEditor(QChar c)
{
    const char16_t u = c.unicode();
    return u == u'\r' || u == QChar::LineSeparator || u == QChar::ParagraphSeparator || u == 0xFDD0 || u == 0xFDD1;
}

struct Group {
    QStringList pieces;
    QString separators; // one between each two pieces
    QString ending;
};

QList<Group> groupsOf(const QString &text)
{
    QList<Group> groups;
    for (const RawLine &raw : splitRaw(text)) {
        Group g;
        g.ending = raw.ending;
        qsizetype start = 0;
        for (qsizetype i = 0; i < raw.content.size(); ++i) {
            if (breaksInEditor(raw.content.at(i))) {
                g.pieces << raw.content.mid(start, i - start);
                g.separators += raw.content.at(i);
                start = i + 1;
            }
        }
        g.pieces << raw.content.mid(start);
        groups << g;
    }
    return groups;
}

QString dominantEnding(const QString &text)
{
    const qsizetype crlf = text.count(QStringLiteral("\r\n"));
    const qsizetype lf = text.count(QLatin1Char('\n')) - crlf;
    return crlf > lf ? QStringLiteral("\r\n") : QStringLiteral("\n");
}

bool matches(const Group &g, const QStringList &lines, qsizetype at)
{
    if (at < 0 || at + g.pieces.size() > lines.size())
        return false;
    for (qsizetype i = 0; i < g.pieces.size(); ++i)
        if (lines.at(at + i) != g.pieces.at(i))
            return false;
    return true;
}

} // namespace

namespace {

// A file is put into the editor in pieces of about this many characters,
// as many each turn of the loop as fit in the time, so a large one holds
// the window no longer than a frame or two.
constexpr qsizetype kPieceChars = 64 * 1024;
constexpr qint64 kTurnNs = 12'000'000;
constexpr qsizetype kTurnChars = 1024 * 1024; // however quick the machine

// Where a piece starting at from ends: after a line break where one is near,
// never between CR and LF or the two halves of a character.
qsizetype pieceEnd(const QString &text, qsizetype from)
{
    qsizetype end = from + kPieceChars;
    if (end >= text.size())
        return text.size();
    const qsizetype nl = text.indexOf(QLatin1Char('\n'), end);
    if (nl >= 0 && nl - end < kPieceChars)
        return nl + 1;
    if (text.at(end - 1) == QLatin1Char('\r') || text.at(end - 1).isHighSurrogate())
        ++end;
    return end;
}

bool breaksInEditorOtherwise(QStringView text)
{
    // What the editor reads as a line break beside LF.
    for (QChar c : {QChar(u'\r'), QChar(QChar::LineSeparator), QChar(QChar::ParagraphSeparator), QChar(0xFDD0),
                    QChar(0xFDD1)})
        if (text.contains(c))
            return true;
    return false;
}

bool looksBinaryText(QStringView text)
{
    return text.contains(QChar(0)) || text.contains(QChar(QChar::ReplacementCharacter));
}

// The text area. Without line wrapping a line's layout does not depend on
// the width, yet the plain text edit gives every line of its document a
// layout of its own on each new width: for a file of a million lines that
// is a long stop and hundreds of megabytes. So a new width changes only what
// depends on it.
class FileTextEdit : public QPlainTextEdit {
public:
    using QPlainTextEdit::QPlainTextEdit;

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        if (lineWrapMode() != NoWrap) {
            QPlainTextEdit::resizeEvent(event);
            return;
        }
        QResizeEvent sameWidth(event->size(), QSize(event->size().width(), event->oldSize().height()));
        QPlainTextEdit::resizeEvent(&sameWidth);
    }
};

} // namespace

GameServerFileEditorScreen::GameServerFileEditorScreen(QString filePath, QWidget *parent)
    : ui::Page(Options{.title = titleFor(filePath), .maxWidth = 0, .scrolls = false, .margins = {0, 0, 0, 0}},
               parent),
      path(std::move(filePath))
{
    setObjectName(QStringLiteral("gameServerFileEditorScreen"));
    m_pages = new QStackedWidget;
    content()->addWidget(m_pages, 1);

    auto *loading = new QWidget;
    auto *lv = new QVBoxLayout(loading);
    lv->addStretch();
    lv->addWidget(new ui::Spinner(36), 0, Qt::AlignHCenter);
    lv->addStretch();
    m_pages->addWidget(loading);

    auto *failed = new QWidget;
    failed->setObjectName(QStringLiteral("editorFailed"));
    auto *fv = new QVBoxLayout(failed);
    fv->addStretch();
    auto *message = new QLabel(QStringLiteral("Datei konnte nicht geladen werden."));
    message->setObjectName(QStringLiteral("editorFailedText"));
    message->setAlignment(Qt::AlignCenter);
    message->setProperty("textStyle", "bodyMedium");
    fv->addWidget(message);
    fv->addSpacing(16);
    auto *retry = new QPushButton(QStringLiteral("Erneut versuchen"));
    retry->setObjectName(QStringLiteral("editorRetry"));
    fv->addWidget(retry, 0, Qt::AlignHCenter);
    fv->addStretch();
    m_pages->addWidget(failed);
    connect(retry, &QPushButton::clicked, this, [this] { _load(); });

    m_editor = new FileTextEdit;
    m_editor->setObjectName(QStringLiteral("fileEditor"));
    theme::useMonospace(m_editor, 13);
    m_editor->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_editor->setFrameShape(QFrame::NoFrame);
    m_editor->setTabChangesFocus(false);
    m_pages->addWidget(m_editor);

    auto *bar = qobject_cast<QHBoxLayout *>(titleBar()->layout());
    m_save = new QToolButton;
    m_save->setObjectName(QStringLiteral("editorSave"));
    m_save->setIcon(icons::icon(QStringLiteral("save"), Qt::white, 24));
    m_save->setIconSize(QSize(24, 24));
    m_save->setAutoRaise(true);
    m_save->setToolTip(QStringLiteral("Speichern (Strg+S)"));
    m_save->setAccessibleName(QStringLiteral("Speichern"));
    m_save->setShortcut(QKeySequence::Save);
    bar->addWidget(m_save);
    m_saveSpinner = new ui::Spinner(20);
    m_saveSpinner->setObjectName(QStringLiteral("editorSaveSpinner"));
    bar->addWidget(m_saveSpinner);
    connect(m_save, &QToolButton::clicked, this, [this] { _save(); });

    showState();
    _load();
}

QString GameServerFileEditorScreen::titleFor(const QString &path)
{
    const QStringList parts = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    return parts.isEmpty() ? path : parts.last();
}

bool GameServerFileEditorScreen::looksBinary(const QString &content)
{
    return looksBinaryText(content);
}

void GameServerFileEditorScreen::showState()
{
    m_pages->setCurrentIndex(m_loading ? 0 : m_failed ? 1 : 2);
    const bool ready = !m_loading && !m_failed;
    m_save->setVisible(ready && !m_busy);
    m_saveSpinner->setVisible(ready && m_busy);
}

QString GameServerFileEditorScreen::editorText() const
{
    // The raw text keeps non-breaking spaces; blocks are split by paragraph
    // separators.
    QString text = m_editor->document()->toRawText();
    text.replace(QChar(QChar::ParagraphSeparator), QLatin1Char('\n'));
    text.replace(QChar(QChar::LineSeparator), QLatin1Char('\n'));
    return text;
}

QString GameServerFileEditorScreen::splice(const QString &original, const QString &shown, const QString &edited)
{
    if (edited == shown)
        return original;
    const QList<Group> groups = groupsOf(original);
    const QStringList lines = edited.split(QLatin1Char('\n'));
    const QString ending = dominantEnding(original);
    QStringList shownLines;
    for (const Group &g : groups)
        shownLines << g.pieces;
    if (shownLines.join(QLatin1Char('\n')) != shown) {
        // The editor did not show the file as read here: write the edited
        // text with the file's line ending.
        QString out = edited;
        if (ending != QLatin1String("\n"))
            out.replace(QLatin1Char('\n'), ending);
        return out;
    }

    // Whole lines of the file the edit left alone, from the start and from
    // the end, are written back as they were read.
    const qsizetype groupCount = groups.size();
    const qsizetype lineCount = lines.size();
    qsizetype headGroups = 0, headLines = 0;
    while (headGroups < groupCount && matches(groups.at(headGroups), lines, headLines)) {
        headLines += groups.at(headGroups).pieces.size();
        ++headGroups;
    }
    qsizetype tailGroups = 0, tailLines = 0;
    while (tailGroups < groupCount - headGroups) {
        const Group &g = groups.at(groupCount - 1 - tailGroups);
        const qsizetype at = lineCount - tailLines - g.pieces.size();
        if (at < headLines || !matches(g, lines, at))
            break;
        tailLines += g.pieces.size();
        ++tailGroups;
    }

    struct Unit {
        QString content;
        QString ending;
    };
    QList<Unit> units;
    auto verbatim = [&](const Group &g) {
        QString content = g.pieces.first();
        for (qsizetype i = 1; i < g.pieces.size(); ++i)
            content += g.separators.at(i - 1) + g.pieces.at(i);
        units.append({content, g.ending});
    };
    for (qsizetype i = 0; i < headGroups; ++i)
        verbatim(groups.at(i));
    // The changed lines between: when the editor shows as many as before,
    // each keeps the line breaks and endings of the line it replaces.
    const qsizetype midLines = lineCount - headLines - tailLines;
    qsizetype shownMid = 0;
    for (qsizetype i = headGroups; i < groupCount - tailGroups; ++i)
        shownMid += groups.at(i).pieces.size();
    if (midLines == shownMid) {
        qsizetype at = headLines;
        for (qsizetype i = headGroups; i < groupCount - tailGroups; ++i) {
            Group g = groups.at(i);
            for (QString &piece : g.pieces)
                piece = lines.at(at++);
            verbatim(g);
        }
    } else {
        for (qsizetype i = headLines; i < headLines + midLines; ++i)
            units.append({lines.at(i), ending});
    }
    for (qsizetype i = groupCount - tailGroups; i < groupCount; ++i)
        verbatim(groups.at(i));

    QString out;
    for (qsizetype i = 0; i < units.size(); ++i) {
        out += units.at(i).content;
        if (i + 1 < units.size())
            out += units.at(i).ending.isEmpty() ? ending : units.at(i).ending;
    }
    return out;
}

QString GameServerFileEditorScreen::shownText(const QString &original)
{
    QString text = original;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    for (QChar c : {QChar(u'\r'), QChar(QChar::LineSeparator), QChar(QChar::ParagraphSeparator), QChar(0xFDD0),
                    QChar(0xFDD1)})
        text.replace(c, QLatin1Char('\n'));
    return text;
}

bool GameServerFileEditorScreen::hasUnsavedInput() const
{
    // Undoing every edit counts as no edit.
    return !m_loading && !m_failed && m_editor->document()->isModified();
}

QCoro::Task<void> GameServerFileEditorScreen::_load()
{
    QPointer<GameServerFileEditorScreen> self(this);
    m_loading = true;
    m_failed = false;
    showState();
    QPointer<Tavrel> t(::tavrel);
    std::optional<QString> content;
    // Leaving the screen drops the read.
    if (t)
        content = co_await t->getGameServerFileContent(t->productId.value(), path, QPointer<QObject>(openScope()));
    // A screen that was left goes only on a later turn: nothing more for it.
    if (!self || !isOpen())
        co_return;
    if (!content) {
        m_failed = true;
    } else {
        // Into the editor piece by piece while the spinner shows, as
        // setPlainText would put it there at once: no undo steps, the
        // pieces end after line breaks.
        QTextDocument *document = m_editor->document();
        document->setUndoRedoEnabled(false);
        m_editor->clear();
        // The editor takes its width while it is still empty: a new width
        // gives each of a document's lines a layout of its own.
        m_pages->setCurrentWidget(m_editor);
        showState();
        QTextCursor cursor(document);
        qsizetype at = 0;
        bool binary = false;
        bool otherBreaks = false;
        while (at < content->size()) {
            QElapsedTimer turn;
            turn.start();
            const qsizetype turnStart = at;
            cursor.beginEditBlock();
            do {
                const qsizetype end = pieceEnd(*content, at);
                const QStringView piece = QStringView(*content).sliced(at, end - at);
                binary = binary || looksBinaryText(piece);
                otherBreaks = otherBreaks || breaksInEditorOtherwise(piece);
                cursor.insertText(piece.toString());
                at = end;
            } while (at < content->size() && turn.nsecsElapsed() < kTurnNs && at - turnStart < kTurnChars);
            cursor.endEditBlock();
            if (at < content->size()) {
                co_await timing::sleep(0);
                if (!self || !isOpen())
                    co_return;
            }
        }
        document->setUndoRedoEnabled(true);
        document->setModified(false);
        m_binary = binary;
        if (otherBreaks)
            m_original = std::move(*content);
        else
            m_original.reset();
        m_editor->moveCursor(QTextCursor::Start);
    }
    const bool loaded = content.has_value();
    const bool large = loaded && content->size() > kTurnChars;
    content.reset();
    m_loading = false;
    showState();
    if (loaded)
        m_editor->setFocus(Qt::OtherFocusReason);
#ifdef __GLIBC__
    // The reply's copies are gone; their memory goes back to the system
    // instead of staying with the process, on a turn of its own after the
    // text has shown (it takes as long as a piece).
    if (large) {
        co_await timing::sleep(0);
        malloc_trim(0);
    }
#endif
}

QCoro::Task<void> GameServerFileEditorScreen::_save()
{
    QPointer<GameServerFileEditorScreen> self(this);
    if (m_busy || m_loading || m_failed)
        co_return;
    if (m_binary) {
        // Saving writes the decoded text over what may be a binary file.
        ui::AlertOptions options;
        options.type = ui::AlertType::Confirm;
        options.title = QStringLiteral("Keine Textdatei");
        options.text = QStringLiteral("Diese Datei enthält Zeichen, die sich nicht als Text darstellen lassen. "
                                      "Beim Speichern wird sie als Text überschrieben und kann unbrauchbar werden. "
                                      "Trotzdem speichern?");
        options.confirmText = QStringLiteral("Trotzdem speichern");
        options.cancelText = QStringLiteral("Abbrechen");
        options.confirmColor = theme::kRed;
        const ui::Dialog dialog = ui::showAlert(options);
        if (!dialog)
            co_return;
        const ui::DialogOutcome outcome = co_await dialog->closed();
        if (!self || outcome != ui::DialogOutcome::Confirmed || m_busy)
            co_return;
    }
    // Untouched, the file goes back as it was read.
    const bool edited = m_editor->document()->isModified();
    const QString basis = m_original && !edited ? QString() : editorText();
    const QString contents = !m_original ? basis
                             : !edited   ? *m_original
                                         : splice(*m_original, shownText(*m_original), basis);
    if (!tavrel)
        co_return;
    auto saving = busy([this](bool on) {
        m_busy = on;
        showState();
    });
    const int revision = m_editor->document()->revision();
    auto savedTask = screens::write(
        this, std::move(saving),
        [file = path, contents](Tavrel &t) { return t.writeGameServerFile(t.productId.value(), file, contents); },
        QStringLiteral("Datei konnte nicht gespeichert werden."));
    const auto saved = co_await savedTask;
    if (!saved.ok())
        co_return;
    // Later saves compare against what is on the server now.
    m_binary = looksBinary(contents);
    if (breaksInEditorOtherwise(contents))
        m_original = contents;
    else
        m_original.reset();
    // Typed while it was saved: still to be saved.
    if (m_editor->document()->revision() == revision)
        m_editor->document()->setModified(false);
    ui::showToast(QStringLiteral("Gespeichert"));
}
