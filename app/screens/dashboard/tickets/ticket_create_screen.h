#pragma once
// The form "Neues Ticket": category, priority (in the server's order),
// optionally the product concerned, title and message. Returns true once a
// ticket was created; back closes it at any time, and a ticket created after
// that is reported to the handler set with setCreatedLater.

#include "ui/page.h"

#include <QCoroTask>
#include <QList>
#include <QPair>
#include <QString>

#include <nlohmann/json.hpp>

#include <functional>
#include <optional>

class AppDropdown;
class GrowingTextEdit;
class QLabel;
namespace ui {
class BusyButton;
class InputField;
class Spinner;
} // namespace ui

class TicketCreateScreen : public ui::Page {
    Q_OBJECT
public:
    explicit TicketCreateScreen(QWidget *parent = nullptr);

    QCoro::Task<void> _load();
    QCoro::Task<void> _submit();
    static QString _serviceTypeLabel(const QString &type);

    // Called when a ticket is created after the screen was left.
    void setCreatedLater(std::function<void()> handler) { m_createdLater = std::move(handler); }
    // A typed title or message.
    bool hasUnsavedInput() const override;

    // For tests.
    bool isUnavailable() const { return _unavailable; }
    bool isSubmitting() const { return _submitting; }
    QLabel *unavailableLabel() const { return m_unavailable; }
    AppDropdown *categoryDropdown() const { return m_categoryBox; }
    AppDropdown *priorityDropdown() const { return m_priorityBox; }
    AppDropdown *serviceDropdown() const { return m_serviceBox; }
    ui::InputField *titleField() const { return m_title; }
    GrowingTextEdit *messageField() const { return m_message; }
    ui::BusyButton *submitButton() const { return m_submit; }

private:
    void buildForm();

    bool _loading = true;
    bool _unavailable = false;
    bool _submitting = false;
    QList<QPair<QString, QString>> _categories; // slug, name
    QList<QPair<QString, QString>> _priorities; // key, label, in the server's order
    QList<QPair<QString, QString>> _services;   // value "type:id", label
    std::optional<QString> _category;
    std::optional<QString> _priority;
    std::optional<QString> _service;
    std::function<void()> m_createdLater;

    QWidget *m_loadingBox;
    ui::Spinner *m_spinner;
    QLabel *m_unavailable;
    QWidget *m_form = nullptr;
    AppDropdown *m_categoryBox = nullptr;
    AppDropdown *m_priorityBox = nullptr;
    AppDropdown *m_serviceBox = nullptr;
    ui::InputField *m_title = nullptr;
    GrowingTextEdit *m_message = nullptr;
    ui::BusyButton *m_submit = nullptr;
};
