/*
 * Lists a domain's DNS records in a painted list and edits them through a form in a bottom sheet.
 * _load fills the list. _openRecordForm shows DnsRecordForm for a new record or a chosen one, and
 * once the sheet has closed it shows the list the save returned or reloads. eventFilter catches
 * presses on a tile's buttons before the list sees them, and a press and release on the same
 * button of the same row edits or deletes. m_busy, set during a deletion, blocks new forms, hover
 * feedback and further button actions.
 */
#include "screens/dashboard/domain/domain_dns_screen.h"

#include "main.h"
#include "screens/screen_cycle.h"
#include "tavrel.h"
#include "theme/app_theme.h"
#include "ui/controls.h"
#include "ui/input_field.h"
#include "ui/list_view.h"
#include "ui/max_content_width.h"
#include "ui/row_model.h"
#include "ui/sheets.h"
#include "ui/spinner.h"
#include "widget/app_dropdown.h"

#include <QAbstractItemDelegate>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace {

const QString kEmpty = QStringLiteral("Noch keine DNS-Records vorhanden.");

// Paints each row through dns_record_tile and holds what the tiles need that the model lacks:
// busy, the shared badge width and the hovered button.
class DnsRecordDelegate : public QAbstractItemDelegate {
public:
    DnsRecordDelegate(const ui::RowModel<DnsRecord> *model, QObject *parent)
        : QAbstractItemDelegate(parent), m_model(model)
    {
    }
    void setBusy(bool busy) { m_busy = busy; }
    // The list's type badges share the widest one's width, so that names and
    // values start in one column.
    void setBadgeWidth(int width) { m_badgeWidth = width; }
    void setHover(int row, int button)
    {
        m_hoverRow = row;
        m_hoverButton = button;
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // Only the hovered row gets a button index; the others pass -1 and draw no hover circle.
        dns_record_tile::paint(*painter, option.rect, m_model->at(index.row()), option.state, m_busy,
                               index.row() == m_hoverRow ? m_hoverButton : -1, m_badgeWidth);
    }
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const override
    {
        // Every tile has the same fixed height; the width is whatever the view offers.
        return {option.rect.width(), dns_record_tile::height()};
    }

private:
    const ui::RowModel<DnsRecord> *m_model;
    bool m_busy = false;
    int m_badgeWidth = 0;
    int m_hoverRow = -1;
    int m_hoverButton = -1;
};

// The text roles of a row: type and name for display and screen readers, the value as its
// description; other roles are empty.
QVariant recordData(const DnsRecord &record, int role)
{
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
        return record.type + QLatin1Char(' ') + record.name;
    if (role == Qt::AccessibleDescriptionRole)
        return record.value;
    return {};
}

} // namespace

// ---- The form ----------------------------------------------------------------

const QStringList DnsRecordForm::kStandardTypes{QStringLiteral("A"),  QStringLiteral("AAAA"), QStringLiteral("CNAME"),
                                                QStringLiteral("MX"), QStringLiteral("TXT"),  QStringLiteral("NS"),
                                                QStringLiteral("SRV")};

DnsRecordForm::DnsRecordForm(std::optional<DnsRecord> existing, QWidget *parent)
    : QWidget(parent), m_existing(std::move(existing))
{
    setObjectName(QStringLiteral("dnsRecordForm"));
    // Types are upper-cased, so an existing "cname" selects CNAME instead of adding a second
    // entry.
    const QString t = m_existing ? m_existing->type.toUpper() : QString();
    _types = kStandardTypes;
    // A type beyond the standard ones is appended, so editing such a record keeps its type
    // selectable instead of switching it.
    if (!t.isEmpty() && !_types.contains(t))
        _types << t;
    _type = t.isEmpty() ? QStringLiteral("A") : t;

    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(16, 16, 16, 16);
    col->setSpacing(0);
    m_title = new QLabel(m_existing ? QStringLiteral("Record bearbeiten") : QStringLiteral("Neuer Record"));
    m_title->setObjectName(QStringLiteral("dnsFormTitle"));
    m_title->setFont(theme::font(theme::kBodyFamily, 700, 18));
    col->addWidget(m_title);
    col->addSpacing(16);

    auto *typeLabel = new QLabel(QStringLiteral("Typ"));
    typeLabel->setProperty("textStyle", "labelMedium");
    typeLabel->setStyleSheet(QStringLiteral("color: %1;").arg(theme::css(theme::white(0.70))));
    col->addWidget(typeLabel);
    col->addSpacing(6);
    QList<AppDropdown::Item> items;
    for (const QString &type : std::as_const(_types))
        items.append({type, type});
    m_typeSelect = new AppDropdown(_type, items, [this](const QString &value) {
        // An empty choice falls back to A, the same default a new record gets.
        _type = value.isEmpty() ? QStringLiteral("A") : value;
    });
    m_typeSelect->setObjectName(QStringLiteral("dnsTypeSelect"));
    m_typeSelect->setAccessibleName(QStringLiteral("Typ"));
    typeLabel->setBuddy(m_typeSelect);
    col->addWidget(m_typeSelect);
    col->addSpacing(16);

    _nameController = new ui::InputField(QStringLiteral("Name"));
    _nameController->setObjectName(QStringLiteral("dnsNameInput"));
    _nameController->setHint(QStringLiteral("z.B. www oder @"));
    _nameController->setText(m_existing ? m_existing->name : QString());
    col->addWidget(_nameController);
    col->addSpacing(16);
    _valueController = new ui::InputField(QStringLiteral("Wert"));
    _valueController->setObjectName(QStringLiteral("dnsValueInput"));
    _valueController->setHint(QStringLiteral("z.B. 203.0.113.5"));
    _valueController->setText(m_existing ? m_existing->value : QString());
    col->addWidget(_valueController);
    col->addSpacing(24);

    m_saveButton = new ui::BusyButton(QStringLiteral("Speichern"));
    m_saveButton->setObjectName(QStringLiteral("dnsFormSave"));
    col->addWidget(m_saveButton);
    connect(m_saveButton, &QPushButton::clicked, this, [this] { _save(); });
    // Return in the name moves on to the value; return in the value saves.
    connect(_nameController, &QLineEdit::returnPressed, _valueController, qOverload<>(&QWidget::setFocus));
    connect(_valueController, &QLineEdit::returnPressed, m_saveButton, &QPushButton::click);
}

void DnsRecordForm::setSaving(bool saving)
{
    _saving = saving;
    m_saveButton->setBusy(saving);
    // Closed during its save, the sheet would leave the screen showing the
    // list from before it.
    ui::setSheetDismissible(m_sheet.lock(), !saving);
}

void DnsRecordForm::closeSheet()
{
    // Nothing happens once the sheet is gone, as m_sheet holds it only weakly.
    if (auto sheet = m_sheet.lock())
        sheet->close(ui::DialogOutcome::Closed);
}

namespace {

// A record without an id offers no editing: the collection itself is never
// written to.
QCoro::Task<std::optional<api::Json>> noRecordWritten()
{
    co_return std::nullopt;
}

} // namespace

QCoro::Task<void> DnsRecordForm::_save()
{
    auto saving = screens::busy(this, [this](bool on) { setSaving(on); });
    // The inputs are copied before the first suspension, so the write sends what was shown at the
    // tap.
    const QString type = _type;
    const QString name = _nameController->text().trimmed();
    const QString value = _valueController->text().trimmed();
    const std::optional<DnsRecord> existing = m_existing;
    // The error alert is kept: a conflict closes the sheet once it is gone.
    const auto alert = std::make_shared<ui::Dialog>();
    const screens::Owner owner(this, {}, [alert](const QString &text) {
        *alert = ui::showAlert({.type = ui::AlertType::Error, .title = QStringLiteral("Fehler"), .text = text});
    });
    auto savedTask = screens::write(
        owner, std::move(saving),
        [existing, type, name, value](Tavrel &t) {
            const QString domainId = t.productId.value();
            // An existing record with an id is updated, one without an id writes nothing, and with
            // no existing record a new one is created.
            if (existing && existing->hasId())
                return t.updateDomainDnsRecord(domainId, existing->id, type, name, value);
            if (existing)
                return noRecordWritten();
            return t.createDomainDnsRecord(domainId, type, name, value);
        },
        QStringLiteral("Record konnte nicht gespeichert werden."));
    const auto saved = co_await savedTask;
    if (saved.ok()) {
        *m_result = saved.result;
        closeSheet();
        co_return;
    }
    const ui::Dialog shown = *alert;
    // Only a failure flagged as a DNS conflict, with an alert shown, goes on. A result that is
    // neither ok nor failed also stays here.
    if (!saved.failed() || !(tavrel && tavrel->dnsConflict) || !shown)
        co_return; // the sheet stays open for a correction
    // Waits for the alert to close before the sheet does, so the message is read first.
    co_await shown->closed();
    // The record changed meanwhile: the screen reloads once the sheet is gone.
    if (owner.isOpen())
        closeSheet();
}

// ---- The screen ----------------------------------------------------------------

DomainDnsScreen::DomainDnsScreen(QWidget *parent)
    : ui::Page(Options{.title = QStringLiteral("DNS-Records"), .maxWidth = 0, .scrolls = false,
                       .margins = QMargins(0, 0, 0, 0)},
               parent)
{
    setObjectName(QStringLiteral("domainDnsScreen"));
    m_list = new ui::ListView;
    m_list->setRowsStartWrites(true);
    m_list->setObjectName(QStringLiteral("dnsList"));
    // Rows are keyed by their id; recordData supplies their text roles.
    m_model = new ui::RowModel<DnsRecord>([](const DnsRecord &r) { return r.id; }, recordData, this);
    m_list->setModel(m_model);
    // Parented to the list; the casts in fillRecords, setBusy and eventFilter rely on the rows
    // view's delegate being this type.
    m_list->setDelegate(new DnsRecordDelegate(m_model, m_list));
    m_list->setSpacing(10);
    // Room below the last tile so that the floating button covers none.
    m_list->setContentMargins(QMargins(16, 16, 16, 16 + 72));
    m_list->setEmptyMessage(kEmpty);
    m_list->setEmptyTop(80);
    m_list->setFailedMessage(QStringLiteral("DNS-Records konnten nicht geladen werden."));
    // A readable column on wide windows.
    m_list->setMaxContentWidth(theme::kListColumn);
    content()->addWidget(m_list, 1);
    // The filter catches button presses on the tiles; mouse tracking brings move events without a
    // pressed button, for the hover.
    m_list->rowsView()->installEventFilter(this);
    m_list->rowsView()->setMouseTracking(true);
    connect(m_list, &ui::ListView::refreshRequested, this, [this] { _load(); });
    connect(m_list, &ui::ListView::activated, this, [this](const QModelIndex &index) {
        // Activating a row edits it, except while busy or for a record without an id.
        if (!m_busy && index.isValid() && m_model->at(index.row()).hasId())
            _openRecordForm(m_model->at(index.row()));
    });

    m_addButton = new ui::FloatingAddButton(this, QStringLiteral("Record hinzufügen"));
    connect(m_addButton, &QPushButton::clicked, this, [this] {
        if (!m_busy)
            _openRecordForm();
    });
    _load();
}

QList<DnsRecord> DomainDnsScreen::records() const
{
    return m_model->rows();
}

void DomainDnsScreen::fillRecords(const api::Json &list)
{
    QList<DnsRecord> rows;
    // The widest badge of the new rows goes to the delegate before the rows do, so the first paint
    // already uses it. An empty list resets it to 0.
    int badgeWidth = 0;
    for (const api::Json &record : list) {
        rows << DnsRecord::fromJson(record);
        badgeWidth = qMax(badgeWidth, dns_record_tile::badgeWidth(rows.last().type));
    }
    static_cast<DnsRecordDelegate *>(m_list->rowsView()->delegate())->setBadgeWidth(badgeWidth);
    m_model->setRows(rows);
    // A repaint even where rows compare equal, since the shared badge width may have changed.
    m_list->rowsView()->update();
}

void DomainDnsScreen::showRecords(const api::Json &list)
{
    fillRecords(list);
    // After a write the list also has to show its rows; the load path hands only fillRecords to
    // loadList.
    m_list->showRows();
}

void DomainDnsScreen::setBusy(bool busy)
{
    m_busy = busy;
    m_addButton->setEnabled(!busy);
    // The delegate greys the buttons and drops the hover circle; one update repaints all tiles.
    static_cast<DnsRecordDelegate *>(m_list->rowsView()->delegate())->setBusy(busy);
    m_list->rowsView()->update();
}

QCoro::Task<void> DomainDnsScreen::_load()
{
    auto loading = screens::loadList(
        this, m_list, [](Tavrel &t) { return t.getDomainDnsRecords(t.productId.value()); },
        [this](const api::Json &list) { fillRecords(list); });
    co_await loading;
}

QCoro::Task<void> DomainDnsScreen::_deleteRecord(QString recordId)
{
    if (recordId.isEmpty())
        co_return; // the collection itself is never deleted
    auto deletedTask = screens::write(
        this, busy([this](bool on) { setBusy(on); }),
        [recordId](Tavrel &t) { return t.deleteDomainDnsRecord(t.productId.value(), recordId); },
        QStringLiteral("Record konnte nicht gelöscht werden."));
    const auto deleted = co_await deletedTask;
    // A successful delete returns the whole list, which replaces the shown one. A failure reloads,
    // and any other outcome leaves the list as it is.
    if (deleted.ok())
        showRecords(*deleted.result);
    else if (deleted.failed())
        _load();
}

QCoro::Task<void> DomainDnsScreen::_openRecordForm(std::optional<DnsRecord> existing)
{
    QPointer<DomainDnsScreen> self(this);
    auto *form = new DnsRecordForm(std::move(existing));
    // Taken before the sheet opens; the shared pointer outlives the form, so the result can be
    // read after the sheet has closed.
    const DnsRecordForm::Result result = form->result();
    const ui::Dialog sheet = ui::showBottomSheet(form);
    // With no sheet shown there is nothing to wait for, and m_form is left as it was.
    if (!sheet)
        co_return;
    form->setSheet(sheet);
    // m_form is a QPointer, so it turns null once the form is destroyed.
    m_form = form;
    form->nameInput()->setFocus();
    co_await sheet->closed();
    // The screen may have been destroyed while the sheet was open.
    if (!self)
        co_return;
    if (*result)
        showRecords(**result);
    else
        _load(); // dismissed, or closed after a conflict
}

int DomainDnsScreen::buttonAt(const QPoint &pos, int *row) const
{
    const QModelIndex index = m_list->rowsView()->indexAt(pos);
    // A point between tiles or below them hits nothing, and *row is left alone.
    if (!index.isValid())
        return -1;
    // *row is set for any valid index, even when no button is hit, so the hover still knows the
    // row.
    const QRect tile = m_list->rowsView()->visualRect(index);
    *row = index.row();
    // Guards at() against an index past the model's rows.
    if (index.row() >= m_model->rowCount() || !m_model->at(index.row()).hasId())
        return -1; // no buttons on a record without an id
    if (dns_record_tile::editRect(tile).contains(pos))
        return 0;
    if (dns_record_tile::deleteRect(tile).contains(pos))
        return 1;
    return -1;
}

bool DomainDnsScreen::eventFilter(QObject *watched, QEvent *event)
{
    ui::RowsView *rows = m_list->rowsView();
    if (watched != rows)
        return ui::Page::eventFilter(watched, event);
    auto *delegate = static_cast<DnsRecordDelegate *>(rows->delegate());
    switch (event->type()) {
    case QEvent::MouseMove: {
        int row = -1;
        // Hover is tracked even while busy; then only the cursor stays an arrow, and the tile
        // draws no circle.
        const int button = buttonAt(static_cast<QMouseEvent *>(event)->position().toPoint(), &row);
        delegate->setHover(row, button);
        rows->setCursor(button >= 0 && !m_busy ? Qt::PointingHandCursor : Qt::ArrowCursor);
        rows->update();
        break;
    }
    case QEvent::Leave:
        delegate->setHover(-1, -1);
        rows->update();
        break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        int row = -1;
        // Only a left press on a button is caught; any other press goes on to the list.
        const int button = mouse->button() == Qt::LeftButton ? buttonAt(mouse->position().toPoint(), &row) : -1;
        if (button < 0)
            break;
        // The buttons take the press: it opens no row.
        m_pressedButton = button;
        m_pressedRow = row;
        // Consumed, so the list neither selects nor activates the row under the button.
        return true;
    }
    case QEvent::MouseButtonRelease: {
        // A release whose press was not on a button belongs to the list.
        if (m_pressedButton < 0)
            break;
        auto *mouse = static_cast<QMouseEvent *>(event);
        int row = -1;
        const int button = buttonAt(mouse->position().toPoint(), &row);
        // Press and release must land on the same button of the same row; moving off it cancels
        // the action.
        const bool hit = button == m_pressedButton && row == m_pressedRow;
        m_pressedButton = -1;
        // Busy, the list's rowsTakeActions and the row's existence are checked again at release,
        // as a reload may have run since the press.
        if (hit && !m_busy && m_list->rowsTakeActions() && row < m_model->rowCount()) {
            const DnsRecord record = m_model->at(row);
            if (button == 0)
                _openRecordForm(record);
            else
                _deleteRecord(record.id);
        }
        // The release is consumed even when nothing runs, as its press was.
        return true;
    }
    default:
        break;
    }
    return ui::Page::eventFilter(watched, event);
}
