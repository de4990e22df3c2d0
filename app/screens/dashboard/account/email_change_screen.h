#pragma once
// Changes the account's e-mail address in two confirmation steps, starting
// from the step the server reports.

#include "ui/page.h"

#include <QCoroTask>

#include <optional>

class QLabel;
class QPushButton;
class QStackedWidget;

namespace ui {
class BusyButton;
class InputField;
class Spinner;
} // namespace ui

class EmailChangeScreen : public ui::Page {
    Q_OBJECT
public:
    explicit EmailChangeScreen(QWidget *parent = nullptr);

    QCoro::Task<void> _load();
    QCoro::Task<void> _submitNewEmail();
    QCoro::Task<void> _submitCode();
    QCoro::Task<void> _cancel();
    // A new code to the current address: the change asked for once more.

    bool isLoading() const { return m_loading; }
    bool isBusy() const { return m_busy; }
    // None: no change pending; "old" or "new": where the last code went.
    std::optional<QString> step() const { return m_step; }

private:
    void _buildStartForm();
    void _buildCodeForm();
    void rebuild();
    void setBusy(bool busy);

    bool m_loading = true;
    bool m_busy = false;
    std::optional<QString> m_step;
    QString m_pendingAddress;

    QStackedWidget *m_pages;
    QLabel *m_currentAddress = nullptr;
    ui::InputField *m_newAddress = nullptr;
    ui::BusyButton *m_requestButton = nullptr;
    QLabel *m_codeText = nullptr;
    ui::InputField *m_code = nullptr;
    ui::BusyButton *m_confirmButton = nullptr;
    QPushButton *m_cancelButton = nullptr;
};
