#include "screens/dashboard/hosted/backups_screen.h"

#include "constants.h"
#include "main.h"
#include "tavrel.h"
#include "theme/app_theme.h"
#include "theme/icons.h"
#include "ui/list_view.h"
#include "ui/max_content_width.h"
#include "ui/row_model.h"

#include <QAbstractItemDelegate>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {

constexpr int kBadge = 36;
constexpr int kPadding = 16;

QFont dateFont() { return theme::font(theme::kBodyFamily, 700, 15); }

class BackupDelegate : public QAbstractItemDelegate {
public:
    BackupDelegate(const ui::RowModel<BackupEntry> *model, QObject *parent)
        : QAbstractItemDelegate(parent), m_model(model)
    {
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const QRect tile = option.rect;
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        QPainterPath box;
        box.addRoundedRect(QRectF(tile), 18, 18);
        painter->fillPath(box, theme::kSurface);
        if (option.state & QStyle::State_HasFocus) {
            painter->setClipRect(tile);
            painter->setPen(QPen(theme::withOpacity(theme::kAccent, 0.8), 2));
            painter->drawPath(box);
            painter->setClipping(false);
        }
        // The badge as IconBadge draws it.
        const QRect badge(tile.left() + kPadding, tile.top() + (tile.height() - kBadge) / 2, kBadge, kBadge);
        painter->setPen(Qt::NoPen);
        painter->setBrush(theme::withOpacity(theme::kAccent, 0.15));
        painter->drawRoundedRect(badge, 14, 14);
        icons::paint(*painter, badge, QStringLiteral("backup"), theme::kAccent, kBadge / 2);
        const QRect text(badge.right() + 1 + 12, tile.top(), tile.right() - kPadding - badge.right() - 12, tile.height());
        painter->setFont(dateFont());
        painter->setPen(theme::kWhite);
        const QFontMetrics fm(dateFont());
        painter->drawText(text, Qt::AlignLeft | Qt::AlignVCenter,
                          fm.elidedText(m_model->at(index.row()).date, Qt::ElideRight, text.width()));
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const override
    {
        return {option.rect.width(), kPadding + qMax(kBadge, QFontMetrics(dateFont()).height()) + kPadding};
    }

private:
    const ui::RowModel<BackupEntry> *m_model;
};

} // namespace

BackupsScreen::BackupsScreen(Kind kind, QWidget *parent)
    : ui::Page(Options{.title = QStringLiteral("Backups"), .maxWidth = 0, .scrolls = false,
                       .margins = QMargins(0, 0, 0, 0)},
               parent),
      m_kind(kind)
{
    setObjectName(kind == Kind::Matrix ? QStringLiteral("matrixBackupsScreen") : QStringLiteral("paperlessBackupsScreen"));
    m_list = new ui::ListView;
    m_list->setObjectName(QStringLiteral("backupList"));
    m_model = new ui::RowModel<BackupEntry>(
        [](const BackupEntry &b) { return b.key; },
        [](const BackupEntry &b, int role) -> QVariant {
            return role == Qt::DisplayRole || role == Qt::AccessibleTextRole ? QVariant(b.date) : QVariant();
        },
        this);
    m_list->setModel(m_model);
    m_list->setDelegate(new BackupDelegate(m_model, m_list));
    m_list->setEmptyMessage(QStringLiteral("Noch keine Backups vorhanden"));
    // A readable column on wide windows.
    content()->addWidget(new ui::MaxContentWidth(m_list, theme::kListColumn), 1);
    connect(m_list, &ui::ListView::refreshRequested, this, [this] { _load(); });
    _load();
}

QList<BackupEntry> BackupsScreen::backups() const
{
    return m_model->rows();
}

QCoro::Task<void> BackupsScreen::_load()
{
    QPointer<BackupsScreen> self(this);
    const int load = m_list->setLoading();
    QPointer<Tavrel> t(tavrel);
    const QString id = t ? t->productId.value() : QString();
    std::optional<api::Json> list;
    if (t) {
        // Awaited apart: GCC miscompiles co_await inside a conditional expression.
        if (m_kind == Kind::Matrix)
            list = co_await t->getMatrixBackups(id);
        else
            list = co_await t->getPaperlessBackups(id);
    }
    if (!self || !m_list->isLatestLoad(load))
        co_return;
    QList<BackupEntry> rows;
    if (list) {
        int i = 0;
        for (const api::Json &backup : *list) {
            const QString created = backup.is_object() ? api::textOf(backup, "created_at") : QString();
            // The id names a backup across reloads where the server sends one.
            const QString backupId = backup.is_object() ? api::textOf(backup, "id") : QString();
            rows << BackupEntry{backupId.isEmpty() ? QStringLiteral("#") + QString::number(i) : backupId, formatGermanDate(created)};
            ++i;
        }
    }
    m_model->setRows(rows);
    if (!list)
        m_list->setFailed(QStringLiteral("Backups konnten nicht geladen werden."));
    else
        m_list->showRows();
}
