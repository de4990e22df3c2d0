#pragma once
// One file of the current game server as text: load, edit, save.

#include "ui/page.h"

#include <QCoroTask>

#include <optional>

class QPlainTextEdit;
class QToolButton;
class QStackedWidget;
class QLabel;
class QPushButton;

namespace ui {
class Spinner;
}

class GameServerFileEditorScreen : public ui::Page {
    Q_OBJECT
public:
    explicit GameServerFileEditorScreen(QString path, QWidget *parent = nullptr);

    const QString path;

    QCoro::Task<void> _load();
    QCoro::Task<void> _save();
    // Edits since the file was loaded or last saved.
    bool hasUnsavedInput() const override;

    // The title for a path: its last non-empty segment, else the path.
    static QString titleFor(const QString &path);
    // Loaded content that is no valid text (NUL or replacement characters).
    static bool looksBinary(const QString &content);
    // Splices edited editor text into the original: shown is what the editor
    // showed for original, edited what it holds now (both with "\n" lines).
    static QString splice(const QString &original, const QString &shown, const QString &edited);
    // What the editor shows for a file's text: every line break it knows
    // as "\n" (the file's own breaks are LF and CRLF).
    static QString shownText(const QString &original);

    QPlainTextEdit *editor() const { return m_editor; }
    QToolButton *saveButton() const { return m_save; }

private:
    QString editorText() const;
    void showState();

    bool m_loading = true;
    bool m_failed = false;
    bool m_busy = false;
    // The file as read, kept only when the editor shows it otherwise (line
    // breaks it reads differently); else the editor's own text is the file.
    std::optional<QString> m_original;
    bool m_binary = false; // the file as read looks binary
    QStackedWidget *m_pages;
    QPlainTextEdit *m_editor;
    QToolButton *m_save;
    ui::Spinner *m_saveSpinner;
};
