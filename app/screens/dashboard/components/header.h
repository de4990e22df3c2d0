#pragma once
// The dashboard's header: the menu button (below 1100), the title "Dashboard"
// (from 850), and the profile card at the right end.

#include <QWidget>

class QLabel;
class QPushButton;
class ProfileCard;

class Header : public QWidget {
    Q_OBJECT
public:
    explicit Header(QWidget *parent = nullptr);

    QPushButton *menuButton() const { return m_menu; }
    QLabel *title() const { return m_title; }
    ProfileCard *profileCard() const { return m_card; }

private:
    void updateForWidth();

    QPushButton *m_menu;
    QLabel *m_title;
    ProfileCard *m_card;
};
