#pragma once
// The server's backups, read-only: time, size and format.

#include "ui/page.h"
#include "ui/row_model.h"

#include <QCoroTask>

#include <nlohmann/json.hpp>

namespace ui { class ListView; }

class KvmBackupsScreen : public ui::Page {
    Q_OBJECT
public:
    explicit KvmBackupsScreen(QWidget *parent = nullptr);

    QCoro::Task<void> _load();
    static QString _formatDate(qint64 unixSeconds);
    static QString _formatSize(double bytes);

    ui::ListView *list() const { return m_list; }
    bool isLoading() const { return m_loading; }
    bool hasFailed() const { return m_failed; }

    struct Row {
        QString key;
        QString title;
        QString subtitle;
        bool operator==(const Row &) const = default;
    };
    ui::RowModel<Row> *model() const { return m_model; }

private:
    bool m_loading = true;
    bool m_failed = false;
    ui::ListView *m_list;
    ui::RowModel<Row> *m_model;
};
