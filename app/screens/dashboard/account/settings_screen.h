#pragma once
// The local settings: the biometric lock at start, the two push topics, and
// the about box with the version.

#include "ui/page.h"

#include <QCoroTask>

class QLabel;

namespace ui {
class Switch;
}

class SettingsScreen : public ui::Page {
    Q_OBJECT
public:
    explicit SettingsScreen(QWidget *parent = nullptr);

    QCoro::Task<void> _setAppVersion();
    QCoro::Task<void> setBiometrics(bool on);
    QCoro::Task<void> setTopic(QString topic, bool on);
    void showAbout();

    QString version() const { return m_version; }
    ui::Switch *biometricsSwitch() const { return m_biometrics; }

protected:
    void mousePressEvent(QMouseEvent *event) override;

private:
    void refresh();

    QString m_version = QStringLiteral("1.0.0");
    QString m_packageId;
    ui::Switch *m_biometrics;
    ui::Switch *m_news;
    ui::Switch *m_discount;
    QLabel *m_biometricsNote;
    // Changes per topic, so a late failure only undoes the change it belongs to.
    int m_newsChanges = 0;
    int m_discountChanges = 0;
};
