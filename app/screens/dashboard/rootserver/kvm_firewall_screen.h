#pragma once
// The server's firewall: presets, the rule list, and the rule form in a
// bottom sheet (several ports per rule become one rule per port).

#include "ui/page.h"
#include "ui/row_model.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

class QLabel;
class QPushButton;
namespace ui {
class FloatingAddButton;
class ListView;
} // namespace ui

class KvmFirewallScreen : public ui::Page {
    Q_OBJECT
public:
    explicit KvmFirewallScreen(QWidget *parent = nullptr);

    QCoro::Task<void> _load();
    QCoro::Task<void> _applyPreset(QString preset);
    QCoro::Task<void> _deleteRule(qint64 position);
    QCoro::Task<void> _openRuleForm(std::optional<nlohmann::ordered_json> existing = std::nullopt);

    struct Row {
        nlohmann::ordered_json rule;
        bool enabled = true; // the row's buttons
        bool operator==(const Row &) const = default;
    };

    // "Eingehend · TCP · 22"
    static QString summary(const nlohmann::ordered_json &rule);
    // Ports of the form's text: split at commas, trimmed, empty pieces dropped;
    // one empty port when none is left.
    static QStringList splitPorts(const QString &text);
    static bool isEnabledValue(const nlohmann::ordered_json &value);
    // The rule's integer `pos`; none when it has no usable one.
    static std::optional<qint64> positionOf(const nlohmann::ordered_json &rule);

    ui::ListView *list() const { return m_list; }
    ui::RowModel<Row> *model() const { return m_model; }
    QList<QPushButton *> presetButtons() const { return m_presets; }
    ui::FloatingAddButton *addButton() const { return m_add; }
    QLabel *emptyLabel() const { return m_empty; }
    bool isBusy() const { return m_busy; }

private:
    void setBusyFlag(bool on);
    void showRules(const QList<nlohmann::ordered_json> &rules);

    bool m_busy = false;
    QList<nlohmann::ordered_json> m_rules;
    ui::ListView *m_list;
    ui::RowModel<Row> *m_model;
    QList<QPushButton *> m_presets;
    QLabel *m_empty;
    ui::FloatingAddButton *m_add;
};
