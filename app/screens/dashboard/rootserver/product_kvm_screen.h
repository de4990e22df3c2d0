#pragma once
// The management screen of one root server: header, suspension banner, IP,
// root credentials, the action grid with power actions and tools, renewal.

#include "ui/page.h"

#include <QCoroTask>
#include <QString>

class ActionGrid;
class CredentialsCard;
class QLabel;
class QToolButton;
class QVBoxLayout;

class ProductKvmScreen : public ui::Page {
    Q_OBJECT
public:
    explicit ProductKvmScreen(QWidget *parent = nullptr);

    QCoro::Task<void> _power(QString action);
    QCoro::Task<void> _createBackup();
    QCoro::Task<void> _resetPassword();
    QCoro::Task<void> _openConsole();
    // Hides the password on the card (a new one is never shown unasked).
    void hidePassword();

    bool isBusy() const { return m_busy; }
    bool isPasswordRevealed() const;
    ActionGrid *actionGrid() const { return m_grid; }
    CredentialsCard *credentials() const { return m_credentials; }
    // The password as the card shows it; empty without the card's rows.
    QString passwordText() const;

private:
    // Coalesces the many field changes of one product load into one rebuild.
    void scheduleRebuild();
    void rebuild();
    // Scrolls so that the action grid is back at the height it had in the
    // view, with room added below the end when the page is too short.
    void keepGridAt(int y);
    void setBusyFlag(bool on);
    QWidget *_buildIpCard();
    void _buildCredentialsCard();
    ActionGrid *buildGrid();

    bool m_busy = false;
    bool m_rebuildPending = false;
    QVBoxLayout *m_column = nullptr;
    QWidget *m_header = nullptr;
    QWidget *m_ipCard = nullptr;
    CredentialsCard *m_credentials = nullptr;
    ActionGrid *m_grid = nullptr;
    QWidget *m_slack = nullptr;
};
