#pragma once
// One directory of the current game server, with the file operations.

#include "ui/page.h"

#include <QCoroTask>
#include <QPointer>
#include <QStringList>

#include <functional>

#include <nlohmann/json.hpp>

class QToolButton;
class Tavrel;
class QMenu;

namespace ui {
class CardList;
}

class GameServerFilesScreen : public ui::Page {
    Q_OBJECT
public:
    explicit GameServerFilesScreen(QString path = QStringLiteral("/"), QWidget *parent = nullptr);

    const QString path;

    QCoro::Task<void> _load();
    QCoro::Task<void> _upload();
    QCoro::Task<void> _createDirectory();
    QCoro::Task<void> _rename(QString name);
    QCoro::Task<void> _deleteSingle(QString name);
    QCoro::Task<void> _decompress(QString name);
    QCoro::Task<void> _bulkDelete();
    QCoro::Task<void> _bulkCompress();

    static QString _joinPath(const QString &directory, const QString &name);
    // One entry of this directory: not empty, no "/", not "." or "..".
    static bool isPlainName(const QString &name);
    static bool _isArchive(const QString &name);
    static QString _formatSize(const nlohmann::ordered_json *size);

    ui::CardList *list() const { return m_list; }
    // The names of the selected entries, in the order of selection.
    QStringList selection() const;
    // The open entry menu (tests).
    QMenu *entryMenu() const;

private:
    struct Entry {
        QString key; // tells entries of the same name apart
        QString name;
        bool directory = false;
        QString size;
    };
    void rebuild();
    void updateTitleBar();
    void openEntry(const QString &key);
    void toggle(const QString &key);
    void showMenu(const QString &key);
    const Entry *entry(const QString &key) const;
    QCoro::Task<void> _write(std::function<QCoro::Task<bool>(Tavrel &)> call, QString fallback);

    QList<Entry> m_entries;
    QStringList m_selection; // keys
    bool m_busy = false;
    ui::CardList *m_list;
    QToolButton *m_compress;
    QToolButton *m_delete;
    QToolButton *m_newFolder;
    QToolButton *m_uploadButton;
    QPointer<QMenu> m_menu; // deletes itself once closed
};
