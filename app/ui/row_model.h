#pragma once
// A list model over values of one type, each row with a key. New data is
// taken in place: rows whose key stays are changed only where they differ
// (dataChanged), missing keys are removed and new keys inserted where they
// are, kept rows that changed their order are moved (layoutChanged with the
// persistent indexes following their key). Views therefore keep their scroll
// position, current row and focus across a reload. Only repeated keys reset.
//
//   auto *model = new ui::RowModel<Ticket>([](const Ticket &t) { return t.id; },
//       [](const Ticket &t, int role) -> QVariant { return role == Qt::DisplayRole ? t.title : QVariant(); });
//   model->setRows(tickets);   // after every load

#include <QAbstractListModel>
#include <QHash>
#include <QList>
#include <QSet>
#include <QStringList>
#include <QVariant>

#include <functional>

namespace ui {

template <class T>
class RowModel : public QAbstractListModel {
public:
    using KeyFunction = std::function<QString(const T &)>;
    using DataFunction = std::function<QVariant(const T &, int role)>;

    explicit RowModel(KeyFunction key, DataFunction data = {}, QObject *parent = nullptr)
        : QAbstractListModel(parent), m_key(std::move(key)), m_data(std::move(data))
    {
    }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : int(m_rows.size());
    }

    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!m_data || !checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
            return {};
        return m_data(m_rows.at(index.row()), role);
    }

    const T &at(int row) const { return m_rows.at(row); }
    const QList<T> &rows() const { return m_rows; }
    QString keyAt(int row) const { return m_keys.at(row); }
    // The row of a key; -1 when absent.
    int rowOf(const QString &key) const { return int(m_keys.indexOf(key)); }

    void setRows(const QList<T> &rows);

private:
    KeyFunction m_key;
    DataFunction m_data;
    QList<T> m_rows;
    QStringList m_keys;
};

template <class T>
void RowModel<T>::setRows(const QList<T> &rows)
{
    QStringList keys;
    keys.reserve(rows.size());
    for (const T &row : rows)
        keys << m_key(row);
    const QSet<QString> newSet(keys.cbegin(), keys.cend());
    const QSet<QString> oldSet(m_keys.cbegin(), m_keys.cend());
    if (newSet.size() != keys.size() || oldSet.size() != m_keys.size()) {
        // A repeated key names no row: nothing can be kept.
        beginResetModel();
        m_rows = rows;
        m_keys = keys;
        endResetModel();
        return;
    }

    // Removals, from the end so that earlier positions stay valid.
    for (int end = int(m_keys.size()); end > 0;) {
        if (newSet.contains(m_keys.at(end - 1))) {
            --end;
            continue;
        }
        int first = end - 1;
        while (first > 0 && !newSet.contains(m_keys.at(first - 1)))
            --first;
        beginRemoveRows(QModelIndex(), first, end - 1);
        m_rows.remove(first, end - first);
        m_keys.remove(first, end - first);
        endRemoveRows();
        end = first;
    }

    // The kept rows in their new order; a move when that differs.
    QStringList kept;
    kept.reserve(m_keys.size());
    for (const QString &key : std::as_const(keys))
        if (oldSet.contains(key))
            kept << key;
    if (kept != m_keys) {
        emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
        QHash<QString, int> newRow;
        newRow.reserve(kept.size());
        for (int i = 0; i < kept.size(); ++i)
            newRow.insert(kept.at(i), i);
        QList<T> moved(kept.size());
        for (int i = 0; i < m_keys.size(); ++i)
            moved[newRow.value(m_keys.at(i))] = m_rows.at(i);
        const QModelIndexList from = persistentIndexList();
        QModelIndexList to;
        to.reserve(from.size());
        for (const QModelIndex &index : from)
            to << this->index(newRow.value(m_keys.at(index.row())));
        m_rows = std::move(moved);
        m_keys = kept;
        changePersistentIndexList(from, to);
        emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
    }

    // Insertions in order: the rows before each run already match.
    for (int first = 0; first < keys.size();) {
        if (oldSet.contains(keys.at(first))) {
            ++first;
            continue;
        }
        int end = first + 1;
        while (end < keys.size() && !oldSet.contains(keys.at(end)))
            ++end;
        beginInsertRows(QModelIndex(), first, end - 1);
        m_rows.insert(first, end - first, T());
        m_keys.insert(first, end - first, QString());
        for (int i = first; i < end; ++i) {
            m_rows[i] = rows.at(i);
            m_keys[i] = keys.at(i);
        }
        endInsertRows();
        first = end;
    }

    // The kept rows whose values changed, in runs.
    for (int first = 0; first < rows.size();) {
        if (m_rows.at(first) == rows.at(first)) {
            ++first;
            continue;
        }
        int end = first;
        while (end < rows.size() && !(m_rows.at(end) == rows.at(end))) {
            m_rows[end] = rows.at(end);
            ++end;
        }
        emit dataChanged(index(first), index(end - 1));
        first = end;
    }
}

} // namespace ui
