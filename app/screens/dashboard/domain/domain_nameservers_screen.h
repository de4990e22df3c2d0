#pragma once
// The nameservers of the current domain: one editable row per nameserver,
// saved as a whole list.

#include "ui/page.h"

#include <QCoroTask>
#include <QList>

class QLabel;
class QPushButton;
class QToolButton;
class QVBoxLayout;
namespace ui {
class BusyButton;
class InputField;
class ObjectView;
} // namespace ui

class DomainNameserversScreen : public ui::Page {
    Q_OBJECT
public:
    explicit DomainNameserversScreen(QWidget *parent = nullptr);

    QCoro::Task<void> _load();
    void _addRow();
    void _removeRow(int index);
    QCoro::Task<void> _save();
    // Rows other than those loaded or last saved.
    bool hasUnsavedInput() const override;

    bool isLoading() const;
    bool hasFailed() const;
    QList<ui::InputField *> inputs() const { return _controllers; }
    QList<QToolButton *> removeButtons() const { return m_removeButtons; }
    QPushButton *addButton() const { return m_addButton; }
    ui::BusyButton *saveButton() const { return m_saveButton; }
    QPushButton *retryButton() const { return m_retryButton; }

private:
    ui::InputField *newInput();
    QStringList rowTexts() const;
    void rebuild();
    void rebuildRows();

    bool m_saving = false;
    QList<ui::InputField *> _controllers;
    QStringList m_kept; // the rows as loaded or last saved
    QList<QToolButton *> m_removeButtons;
    ui::ObjectView *m_view = nullptr;
    QWidget *m_editPage = nullptr;
    QVBoxLayout *m_rows = nullptr;
    QPushButton *m_retryButton = nullptr;
    QPushButton *m_addButton = nullptr;
    ui::BusyButton *m_saveButton = nullptr;
};
