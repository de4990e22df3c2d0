/*
 * Builds a combo box whose model rows mirror m_items one to one and in the same order, so a row
 * number is also an index into m_items for value(), setValue() and the activated handler.
 * setValue() moves the selection with signals blocked. Only the activated signal, which comes from
 * user choices, reaches onChanged.
 */
#include "widget/app_dropdown.h"

#include "theme/app_theme.h"
#include "theme/icons.h"
#include "ui/plain_text.h"

#include <QAbstractItemView>
#include <QListView>
#include <QPainter>
#include <QStandardItemModel>
#include <QStyleOptionComboBox>
#include <QStyledItemDelegate>
#include <QStylePainter>

namespace {
// A null value matches only a null one; otherwise the texts must be equal, so an entry without a
// value stays apart from one whose value is an empty text.
bool sameValue(const QString &a, const QString &b)
{
    return a.isNull() == b.isNull() && (a.isNull() || a == b);
}

// One entry of the open list: the entry under the pointer or the keyboard
// is highlighted, the chosen one is in the accent colour with a check mark.
class EntryDelegate : public QStyledItemDelegate {
public:
    explicit EntryDelegate(QComboBox *combo) : QStyledItemDelegate(combo), m_combo(combo) {}

    static constexpr int kHeight = 40;

    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        const bool enabled = index.flags() & Qt::ItemIsEnabled;
        // The check mark and accent follow the combo's current index, not the view's selection, so
        // the chosen entry stays marked while another is highlighted.
        const bool chosen = index.row() == m_combo->currentIndex();
        // Disabled entries never highlight, even under the pointer.
        const bool highlighted = enabled && (option.state & (QStyle::State_Selected | QStyle::State_MouseOver));
        const QRectF box = QRectF(option.rect).adjusted(2, 1, -2, -1);
        if (chosen) {
            p->setPen(Qt::NoPen);
            p->setBrush(theme::withOpacity(theme::kAccent, highlighted ? 0.30 : 0.18));
            p->drawRoundedRect(box, 6, 6);
        } else if (highlighted) {
            p->setPen(Qt::NoPen);
            p->setBrush(theme::white(0.10));
            p->drawRoundedRect(box, 6, 6);
        }
        // Text area example: for a 300-wide row at x 0, r runs from 12 to 287; an icon moves its
        // left to 40 and a check mark moves its right to 259.
        QRect r = option.rect.adjusted(12, 0, -12, 0);
        const QIcon icon = index.data(Qt::DecorationRole).value<QIcon>();
        if (!icon.isNull()) {
            icon.paint(p, QRect(r.left(), r.center().y() - 9, 18, 18));
            r.setLeft(r.left() + 18 + 10);
        }
        if (chosen) {
            icons::paint(*p, QRect(r.right() - 20, r.top(), 20, r.height()), QStringLiteral("check"), theme::kAccent,
                         18);
            r.setRight(r.right() - 28);
        }
        QFont f = option.font;
        if (chosen)
            f.setWeight(QFont::DemiBold);
        p->setFont(f);
        p->setPen(!enabled ? theme::white(0.38) : chosen ? QColor(Qt::white) : theme::white(0.87));
        p->drawText(r, Qt::AlignLeft | Qt::AlignVCenter,
                    QFontMetrics(f).elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight, r.width()));
        p->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QSize s = QStyledItemDelegate::sizeHint(option, index);
        // The extra 40 widens the base hint for the padding and check mark that paint() adds; the
        // height is fixed at kHeight whatever the font.
        s.setWidth(s.width() + 40);
        s.setHeight(kHeight);
        return s;
    }

private:
    QComboBox *m_combo;
};
} // namespace

AppDropdown::AppDropdown(const QString &value, const QList<Item> &items,
                         std::function<void(const QString &)> onChanged, QWidget *parent)
    : QComboBox(parent), m_items(items), m_onChanged(std::move(onChanged))
{
    setObjectName(QStringLiteral("appDropdown"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    // A click or Tab focuses it; the wheel over it scrolls the page instead.
    setFocusPolicy(Qt::StrongFocus);
    auto *view = new QListView;
    view->setMouseTracking(true);
    setView(view);
    setItemDelegate(new EntryDelegate(this));
    view->window()->setAttribute(Qt::WA_TranslucentBackground, false);
    auto *model = new QStandardItemModel(this);
    for (const Item &item : m_items) {
        // An entry is one line, whatever its label holds.
        auto *row = new QStandardItem(ui::oneLineText(item.text));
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
    // Nothing selected (-1) yields a null string, the same as an entry without a value.
    return i >= 0 && i < m_items.size() ? m_items.at(i).value : QString();
}

void AppDropdown::setValue(const QString &value)
{
    // With no matching value the index stays -1, which clears the selection so the hint set by
    // setHint() shows.
    int index = -1;
    for (int i = 0; i < m_items.size(); ++i) {
        if (sameValue(m_items.at(i).value, value)) {
            index = i;
            break;
        }
    }
    // Blocks the combo's own change signals during this programmatic move.
    const QSignalBlocker block(this);
    setCurrentIndex(index);
}

void AppDropdown::paintEvent(QPaintEvent *event)
{
    QComboBox::paintEvent(event);
    // The chevron of the box, drawn here so no image file is needed.
    QPainter p(this);
    // A full-height strip 28 wide ending 8 from the right edge, drawn after the base painting so
    // it sits on top.
    const QRect r(width() - 36, 0, 28, height());
    icons::paint(p, r, QStringLiteral("expand_more"), isEnabled() ? theme::white(0.70) : theme::white(0.24), 22);
}
