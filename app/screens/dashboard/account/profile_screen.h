#pragma once
// The signed-in customer's avatar, name, balance, monthly costs, personal and
// support data, always as the controller holds them.

#include "ui/page.h"

class InfoRow;
class QLabel;
class QVBoxLayout;
namespace ui {
class ElidedLabel;
}

class ProfileScreen : public ui::Page {
    Q_OBJECT
public:
    explicit ProfileScreen(QWidget *parent = nullptr);

    // The rows by label ("Firma", "E-Mail", ...), for the views that check them.
    InfoRow *row(const QString &label) const;

private:
    void refresh();
    void refreshAvatar();

    QVBoxLayout *m_avatarSlot;
    QString m_avatarUrl;
    QLabel *m_name;
    ui::ElidedLabel *m_email;
    QList<InfoRow *> m_rows;
};
