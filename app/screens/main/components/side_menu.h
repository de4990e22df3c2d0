#pragma once
// The one navigation menu: the user's header, the account and service
// entries, the staff section for staff, and sign-out. Docked on desktop and
// the drawer of the screen frame everywhere.

#include "ui/overlays.h"

#include <QColor>
#include <QCoroTask>
#include <QImage>
#include <QWidget>

#include <functional>

class QLabel;
class QScrollArea;
class QVBoxLayout;
class TapArea;
namespace ui {
class ElidedLabel;
}

// One menu entry: a 36 badge, 16, the label; with a colour both take it.
class DrawerListTile : public QWidget {
    Q_OBJECT
public:
    DrawerListTile(const QString &title, const QString &icon, std::function<void()> onTap, const QColor &color = {},
                   QWidget *parent = nullptr);
    QString title() const { return m_title; }
    TapArea *tapArea() const { return m_tap; }

private:
    QString m_title;
    TapArea *m_tap;
};

// The 56 circle of the header: the avatar, or a person icon on the surface
// colour when it can't be loaded.
class SideMenuAvatar : public QWidget {
    Q_OBJECT
public:
    explicit SideMenuAvatar(QWidget *parent = nullptr);
    void setUrl(const QString &url);
    bool hasImage() const { return !m_image.isNull(); }
    QSize sizeHint() const override { return {56, 56}; }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QString m_url;
    QImage m_image;
    int m_generation = 0;
};

class SideMenu : public QWidget {
    Q_OBJECT
public:
    explicit SideMenu(QWidget *parent = nullptr);

    // The entries by label ("Mein Profil", "Ausloggen", ...).
    DrawerListTile *entry(const QString &title) const;
    QList<DrawerListTile *> entries() const;
    QWidget *staffSection() const { return m_staff; }
    SideMenuAvatar *avatar() const { return m_avatar; }
    ui::ElidedLabel *nameLabel() const { return m_name; }

    // Docked beside the content (a divider at its right edge).
    void setDocked(bool docked);

    QScrollArea *scrollArea() const { return m_scroll; }

    // The confirmation of "Ausloggen"; "Ja" signs out.
    ui::Dialog _confirmSignOut();

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QWidget *_buildHeader();
    QLabel *_sectionLabel(const QString &caption);
    DrawerListTile *addEntry(QVBoxLayout *column, const QString &title, const QString &icon,
                             std::function<void()> onTap, const QColor &color = {});
    void refreshHeader();
    void refreshStaff();
    // Closes the drawer (nothing when docked), then runs the action.
    std::function<void()> navigate(std::function<void()> action);

    SideMenuAvatar *m_avatar = nullptr;
    ui::ElidedLabel *m_name = nullptr;
    ui::ElidedLabel *m_email = nullptr;
    QWidget *m_staff = nullptr;
    QScrollArea *m_scroll = nullptr;
    QTimer *m_scrollBarHide = nullptr;
    QList<DrawerListTile *> m_entries;
    bool m_docked = false;
};

// Sign-out: tells the backend (whatever it answers), resets the controller
// and the stores, and puts the login screen in place of the whole stack.
QCoro::Task<void> signOut();
