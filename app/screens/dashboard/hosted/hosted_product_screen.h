#pragma once
// The management screens of the hosted web applications (Matrix and
// paperless): header card, suspension banner, administrator access, the
// backup and manage tiles, and for paperless the renewal button. They render
// the controller's current product and follow its changes.

#include "ui/page.h"

#include <QCoroTask>

class ActionGrid;
class CredentialsCard;
class ProductInfoCard;
class QTimer;
class QVBoxLayout;
class RenewButton;

class HostedProductScreen : public ui::Page {
    Q_OBJECT
public:
    enum class Kind { Matrix, Paperless };

    HostedProductScreen(Kind kind, QWidget *parent = nullptr);

    QCoro::Task<void> _backup();

    bool isBusy() const { return m_busy; }
    ProductInfoCard *infoCard() const { return m_info; }
    CredentialsCard *credentials() const { return m_credentials; }
    ActionGrid *actionGrid() const { return m_grid; }
    RenewButton *renewButton() const { return m_renew; }
    // The address the "Verwalten" tile opens; empty: no such tile.
    QString manageAddress() const;

private:
    void rebuild();
    void rebuildGrid();

    Kind m_kind;
    bool m_busy = false;
    QVBoxLayout *m_infoSlot = nullptr;
    QVBoxLayout *m_gridSlot = nullptr;
    ProductInfoCard *m_info = nullptr;
    CredentialsCard *m_credentials = nullptr;
    ActionGrid *m_grid = nullptr;
    RenewButton *m_renew = nullptr;
    QTimer *m_pending = nullptr;
};

class ProductMatrixScreen : public HostedProductScreen {
    Q_OBJECT
public:
    explicit ProductMatrixScreen(QWidget *parent = nullptr);
};

class ProductWebScreen : public HostedProductScreen {
    Q_OBJECT
public:
    explicit ProductWebScreen(QWidget *parent = nullptr);
};
