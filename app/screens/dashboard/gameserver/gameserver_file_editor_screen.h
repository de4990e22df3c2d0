#pragma once
// One file of the current game server as text: load, edit, save.

#include "ui/page.h"

#include <QCoroTask>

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

    QPlainTextEdit *editor() const { return m_editor; }
    QToolButton *saveButton() const { return m_save; }

private:
    QString editorText() const;
    void showState();

    bool m_loading = true;
    bool m_failed = false;
    bool m_busy = false;
    QString m_original;
    QString m_shown;
    QStackedWidget *m_pages;
    QPlainTextEdit *m_editor;
    QToolButton *m_save;
    ui::Spinner *m_saveSpinner;
};
