#include "widget/app_dropdown.h"

#include "theme/app_theme.h"
#include "theme/icons.h"

#include <QAbstractItemView>
#include <QListView>
#include <QPainter>
#include <QStandardItemModel>
#include <QStyleOptionComboBox>
#include <QStyledItemDelegate>
#include <QStylePainter>

namespace {
bool sameValue(const QString &a, const QString &b)
{
    return a.isNull() == b.isNull() && (a.isNull() || a == b);
}
} // namespace

AppDropdown::AppDropdown(const QString &value, const QList<Item> &items,
                         std::function<void(const QString &)> onChanged, QWidget *parent)
    : QComboBox(parent), m_items(items), m_onChanged(std::move(onChanged))
{
    setObjectName(QStringLiteral("appDropdown"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    auto *view = new QListView;
    setView(view);
    setItemDelegate(new QStyledItemDelegate(this));
    view->window()->setAttribute(Qt::WA_TranslucentBackground, false);
    auto *model = new QStandardItemModel(this);
    for (const Item &item : m_items) {
        auto *row = new QStandardItem(item.text);
        row->setData(item.value, Qt::UserRole);
        row->setData(item.value.isNull(), Qt::UserRole + 1);
        if (!item.icon.isEmpty())
            row->setIcon(icons::icon(item.icon, theme::white(0.70), 18));
        if (!item.enabled)
            row->setFlags(row->flags() & ~(Qt::ItemIsEnabled | Qt::ItemIsSelectable));
        model->appendRow(row);
    }
    setModel(model);
    setValue(value);
    connect(this, &QComboBox::activated, this, [this](int index) {
        if (index < 0 || index >= m_items.size())
            return;
        if (m_onChanged)
            m_onChanged(m_items.at(index).value);
    });
}

QString AppDropdown::value() const
{
    const int i = currentIndex();
    return i >= 0 && i < m_items.size() ? m_items.at(i).value : QString();
}

void AppDropdown::setValue(const QString &value)
{
    int index = -1;
    for (int i = 0; i < m_items.size(); ++i) {
        if (sameValue(m_items.at(i).value, value)) {
            index = i;
            break;
        }
    }
    const QSignalBlocker block(this);
    setCurrentIndex(index);
}

void AppDropdown::paintEvent(QPaintEvent *event)
{
    QComboBox::paintEvent(event);
    // The chevron of the box, drawn here so no image file is needed.
    QPainter p(this);
    const QRect r(width() - 36, 0, 28, height());
    icons::paint(p, r, QStringLiteral("expand_more"), isEnabled() ? theme::white(0.70) : theme::white(0.24), 22);
}
