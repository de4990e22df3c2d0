#pragma once
// Edits the personal data, the optional login name and the avatar.

#include "ui/page.h"

#include <QCoroTask>

#include <optional>

class AppDropdown;
class QLabel;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;
class TextFieldWidget;

namespace ui {
class TextController;
}

class ProfileEditScreen : public ui::Page {
    Q_OBJECT
public:
    explicit ProfileEditScreen(QWidget *parent = nullptr);

    // Reads the profile afresh and fills the form from it. When that read
    // fails, the profile this session read before fills it; without any
    // there is nothing that could be saved over it.
    QCoro::Task<void> _load();
    QCoro::Task<void> _pickImage();
    QCoro::Task<void> _pickBirthday();
    QCoro::Task<void> _save();
    // A field, the salutation or the picture changed since the form was filled.
    bool hasUnsavedInput() const override;

    // The input of a label as shown ("Vorname", "Geburtstag", ...).
    TextFieldWidget *field(const QString &label) const;
    AppDropdown *salutationDropdown() const { return m_salutationBox; }
    std::optional<QString> avatarData() const { return m_avatarData; }

private:
    enum class State { Loading, Failed, Form };
    void showState(State state);
    void fill();
    void refreshAvatar();
    QString text(const QString &label) const;
    QStringList fieldTexts() const;

    QStackedWidget *m_pages;
    QVBoxLayout *m_avatarSlot;
    AppDropdown *m_salutationBox;
    QPushButton *m_saveButton;
    QList<TextFieldWidget *> m_fields;
    QString m_salutation;
    bool m_filled = false;
    QStringList m_filledTexts; // per field, as fill() set them
    QString m_filledSalutation;
    std::optional<QString> m_pickedImage;
    std::optional<QString> m_avatarData;
};
