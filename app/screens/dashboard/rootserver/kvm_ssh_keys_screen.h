#pragma once
// Replaces the server's public SSH keys with the keys typed here.

#include "ui/page.h"

#include <QCoroTask>

class QPlainTextEdit;
class QPushButton;

class KvmSshKeysScreen : public ui::Page {
    Q_OBJECT
public:
    explicit KvmSshKeysScreen(QWidget *parent = nullptr);

    QCoro::Task<void> _save();
    // Keys typed since the screen opened or last saved them.
    bool hasUnsavedInput() const override;
    QPlainTextEdit *editor() const { return m_keys; }
    QPushButton *saveButton() const { return m_save; }

private:
    QPlainTextEdit *m_keys;
    QPushButton *m_save;
    QString m_saved; // the keys as last saved, trimmed
};
