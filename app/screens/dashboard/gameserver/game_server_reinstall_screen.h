#pragma once
// Reinstalls the current game server with its start variables as the new
// environment, after a warning and a confirmation.

#include "api/form.h"
#include "ui/page.h"

#include <QCoroTask>

#include <nlohmann/json.hpp>

#include <utility>
#include <vector>

class QStackedWidget;
class QVBoxLayout;
class QLineEdit;
namespace ui {
class BusyButton;
}

class GameServerReinstallScreen : public ui::Page {
    Q_OBJECT
public:
    explicit GameServerReinstallScreen(QWidget *parent = nullptr);

    static QString _keyOf(const nlohmann::ordered_json &variable);
    static QString _labelOf(const nlohmann::ordered_json &variable);

    QCoro::Task<void> _load();
    QCoro::Task<void> _submit();
    // Key and text of every input, in the order the keys first occur.
    api::Form::Entries environment() const;

private:
    void showState();
    void buildForm(const nlohmann::ordered_json &variables, const nlohmann::ordered_json &currentValues);

    QStackedWidget *m_stack;
    QVBoxLayout *m_fields;
    QWidget *m_heading;
    ui::BusyButton *m_submit;
    bool m_loading = true;
    bool m_failed = false;
    bool m_busy = false;
    nlohmann::ordered_json m_variables = nlohmann::ordered_json::array();
    std::vector<std::pair<QString, QLineEdit *>> m_inputs;
};
