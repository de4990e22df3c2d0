#pragma once
// The product screen of a domain: header card, suspension banner and the
// tools (nameservers, DNS records), or a note while it is being registered.

#include "ui/page.h"

class ActionGrid;
class QLabel;
class QVBoxLayout;

class ProductDomainScreen : public ui::Page {
    Q_OBJECT
public:
    explicit ProductDomainScreen(QWidget *parent = nullptr);

    // nullptr while the domain is being registered.
    ActionGrid *actionGrid() const { return m_grid; }
    // nullptr unless the domain is being registered.
    QLabel *pendingNote() const { return m_pendingNote; }

private:
    QWidget *buildInfos() const;
    void rebuildGrid();

    QVBoxLayout *m_gridSlot = nullptr;
    ActionGrid *m_grid = nullptr;
    QLabel *m_pendingNote = nullptr;
};
