#pragma once
// Setting the affiliate ID, the last part of the affiliate link.

#include "ui/page.h"

#include <QCoroTask>
#include <QString>

class QPushButton;
class TextFieldWidget;
namespace ui {
class TextController;
}

// The ID in a link: its last path segment, decoded; the whole text when it
// is no address with a path.
QString _extractAffiliateCode(const QString &link);

class AffiliateEditScreen : public ui::Page {
    Q_OBJECT
public:
    explicit AffiliateEditScreen(QWidget *parent = nullptr);

    QCoro::Task<void> _save();
    // An ID other than the one the screen opened with.
    bool hasUnsavedInput() const override;

    TextFieldWidget *idField() const { return m_field; }
    QPushButton *saveButton() const { return m_save; }

private:
    ui::TextController *m_id;
    QString m_opened;
    TextFieldWidget *m_field;
    QPushButton *m_save;
};
