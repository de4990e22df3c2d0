#pragma once
// The DNS records of the current domain: the list, a form in a bottom sheet
// to add or change one, and deletion without a question. Every write hands
// back the complete list, which replaces the shown one.

#include "screens/dashboard/domain/components/dns_record_tile.h"
#include "ui/overlays.h"
#include "ui/page.h"

#include <QCoroTask>
#include <QList>

#include <memory>
#include <optional>

class AppDropdown;
class QLabel;
namespace ui {
class BusyButton;
class FloatingAddButton;
class InputField;
class ListView;
template <class T> class RowModel;
} // namespace ui

class DnsRecordForm : public QWidget {
    Q_OBJECT
public:
    // The list a save returned, shared with the screen that waits for the sheet.
    using Result = std::shared_ptr<std::optional<api::Json>>;

    explicit DnsRecordForm(std::optional<DnsRecord> existing, QWidget *parent = nullptr);

    static const QStringList kStandardTypes;

    void setSheet(const ui::Dialog &sheet) { m_sheet = sheet; }
    Result result() const { return m_result; }
    QCoro::Task<void> _save();

    QStringList types() const { return _types; }
    QString type() const { return _type; }
    QLabel *titleLabel() const { return m_title; }
    AppDropdown *typeSelect() const { return m_typeSelect; }
    ui::InputField *nameInput() const { return _nameController; }
    ui::InputField *valueInput() const { return _valueController; }
    ui::BusyButton *saveButton() const { return m_saveButton; }

private:
    void setSaving(bool saving);
    void closeSheet();

    std::optional<DnsRecord> m_existing;
    QStringList _types;
    QString _type;
    bool _saving = false;
    Result m_result = std::make_shared<std::optional<api::Json>>();
    std::weak_ptr<ui::DialogHandle> m_sheet;
    QLabel *m_title;
    AppDropdown *m_typeSelect;
    ui::InputField *_nameController;
    ui::InputField *_valueController;
    ui::BusyButton *m_saveButton;
};

class DomainDnsScreen : public ui::Page {
    Q_OBJECT
public:
    explicit DomainDnsScreen(QWidget *parent = nullptr);

    QCoro::Task<void> _load();
    QCoro::Task<void> _deleteRecord(QString recordId);
    QCoro::Task<void> _openRecordForm(std::optional<DnsRecord> existing = std::nullopt);

    bool isBusy() const { return m_busy; }
    QList<DnsRecord> records() const;
    ui::ListView *list() const { return m_list; }
    ui::FloatingAddButton *addButton() const { return m_addButton; }
    // The form of the open sheet, or nullptr.
    DnsRecordForm *openForm() const { return m_form; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void fillRecords(const api::Json &list);
    void showRecords(const api::Json &list);
    void setBusy(bool busy);
    // 0 edit, 1 delete, -1 none.
    int buttonAt(const QPoint &pos, int *row) const;

    bool m_busy = false;
    ui::ListView *m_list;
    ui::RowModel<DnsRecord> *m_model;
    ui::FloatingAddButton *m_addButton;
    QPointer<DnsRecordForm> m_form;
    int m_pressedButton = -1;
    int m_pressedRow = -1;
};
