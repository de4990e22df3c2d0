#pragma once
// The customer's affiliate link with its figures, or the invitation to set one up.

#include "ui/page.h"

class QLabel;
class QPushButton;
class QStackedWidget;
class TapArea;

class AffiliateScreen : public ui::Page {
    Q_OBJECT
public:
    explicit AffiliateScreen(QWidget *parent = nullptr);

    // The overview while a link exists; the set-up otherwise.
    bool showsOverview() const;
    QWidget *overview() const { return m_overview; }
    QLabel *linkLabel() const { return m_link; }
    TapArea *linkArea() const { return m_linkArea; }
    QLabel *clicksLabel() const { return m_clicks; }
    QLabel *moneyLabel() const { return m_money; }
    QPushButton *manageButton() const { return m_manage; }
    QPushButton *setupButton() const { return m_setupButton; }

    static void _copyToClipboard(const QString &text);

private:
    QWidget *_buildOverview();
    QWidget *_buildSetup();
    void rebuild();

    QStackedWidget *m_stack;
    QWidget *m_overview;
    QWidget *m_setup;
    TapArea *m_linkArea;
    QLabel *m_link;
    QLabel *m_clicks;
    QLabel *m_money;
    QPushButton *m_manage;
    QPushButton *m_setupButton;
};
