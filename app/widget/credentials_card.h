#pragma once
// The access data of a product (a hosted instance's administrator, a root
// server's root), with reveal and copy actions. Shows nothing without a user
// name unless the product is suspended; suspended without one, it says the
// data is not available.

#include <QString>
#include <QWidget>

class QLabel;
class QToolButton;

class CredentialsCard : public QWidget {
    Q_OBJECT
public:
    CredentialsCard(const QString &username, const QString &password, bool suspended, QWidget *parent = nullptr);

    // The owner rebuilds with new values; the reveal state stays as it is.
    void setValues(const QString &username, const QString &password, bool suspended);

    bool isPasswordShown() const { return m_shown; }
    // Masks or reveals the password as the reveal button does.
    void setPasswordShown(bool shown);
    // The password row's text as shown ("••••••••" while hidden).
    QString passwordText() const;
    QToolButton *revealButton() const { return m_reveal; }
    QToolButton *copyUserButton() const { return m_copyUser; }
    QToolButton *copyPasswordButton() const { return m_copyPassword; }

    static const QString kMask;

private:
    void rebuild();
    void toggleReveal();

    QString m_username;
    QString m_password;
    bool m_suspended;
    bool m_shown = false; // not reset when the values change
    QWidget *m_content = nullptr;
    QLabel *m_passwordLabel = nullptr;
    QToolButton *m_reveal = nullptr;
    QToolButton *m_copyUser = nullptr;
    QToolButton *m_copyPassword = nullptr;
};
