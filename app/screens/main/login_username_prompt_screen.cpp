/*
 * Offers an optional login name after sign-in through a name field that is checked on submit, a
 * save button and a skip button. Saving sends the trimmed name to setLoginUsername, with setSaving
 * as the busy callback. Skipping, goBack, the platform back key and a successful save all end in
 * _dismiss, which records the dismissal once and pops the page.
 */
#include "screens/main/login_username_prompt_screen.h"

#include "main.h"
#include "screens/screen_cycle.h"
#include "tavrel.h"
#include "theme/app_theme.h"
#include "ui/input_field.h"
#include "ui/navigator.h"
#include "ui/overlays.h"
#include "ui/spinner.h"
#include "ui/validated_field.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

using ui::ValidatedField;

LoginUsernamePromptScreen::LoginUsernamePromptScreen(QWidget *parent)
    : ui::Page(Options{.title = QStringLiteral("Benutzername wählen"), .margins = {16, 16, 16, 16}},
               parent)
{
    setObjectName(QStringLiteral("loginUsernamePromptScreen"));
    QVBoxLayout *v = content();
    auto *intro = new QLabel(QStringLiteral("Du kannst dir optional einen Benutzernamen aussuchen, mit dem du dich "
                                            "künftig statt mit deiner E-Mail einloggen kannst."));
    intro->setObjectName(QStringLiteral("promptIntro"));
    intro->setWordWrap(true);
    intro->setProperty("muted", true);
    v->addWidget(intro);
    v->addSpacing(24);

    m_username = new ValidatedField(QStringLiteral("Benutzername"), QStringLiteral("alternate_email"));
    m_username->setObjectName(QStringLiteral("usernameField"));
    // OnSubmit: the message appears when _save calls validate(), not while typing.
    m_username->setValidator(&LoginUsernamePromptScreen::validateName, ValidatedField::Mode::OnSubmit);
    v->addWidget(m_username);
    v->addSpacing(24);

    m_saveButton = new ui::BusyButton(QStringLiteral("Speichern"));
    m_saveButton->setObjectName(QStringLiteral("saveButton"));
    m_saveButton->setMinimumHeight(44);
    m_saveButton->setAutoDefault(false);
    v->addWidget(m_saveButton);
    v->addSpacing(8);
    m_skipButton = new QPushButton(QStringLiteral("Später / Überspringen"));
    m_skipButton->setObjectName(QStringLiteral("skipButton"));
    m_skipButton->setProperty("kind", QStringLiteral("text"));
    m_skipButton->setAutoDefault(false);
    v->addWidget(m_skipButton, 0, Qt::AlignHCenter);

    // Focus given to the page lands in the name field, and Tab then runs from the field to save to
    // skip.
    setFocusProxy(m_username->edit());
    setTabOrder(m_username->edit(), m_saveButton);
    setTabOrder(m_saveButton, m_skipButton);
    // Enter in the name field submits nothing; only the buttons do.
    connect(m_saveButton, &QPushButton::clicked, this, [this] { _save(); });
    connect(m_skipButton, &QPushButton::clicked, this, [this] { _dismiss(); });
}

QString LoginUsernamePromptScreen::validateName(const QString &name)
{
    if (name.isEmpty())
        return QStringLiteral("Bitte gib einen Benutzernamen ein oder überspringe");
    // Counted in UTF-16 units: "ab" (2) fails here, and so does a 33-character name.
    if (name.size() < 3 || name.size() > 32)
        return QStringLiteral("Benutzername muss 3-32 Zeichen lang sein");
    // Static, so it is compiled once. It is anchored, so one space or "ü" anywhere fails the whole
    // name: "anna b" fails.
    static const QRegularExpression pattern(QStringLiteral("^[a-zA-Z0-9_.-]+$"));
    if (!pattern.match(name).hasMatch())
        return QStringLiteral("Nur Buchstaben, Zahlen, _ . - erlaubt");
    return {};
}

void LoginUsernamePromptScreen::setSaving(bool saving)
{
    // goBack and the back key read _saving, and the skip button is disabled for the same span.
    _saving = saving;
    m_saveButton->setBusy(saving);
    m_skipButton->setEnabled(!saving);
}

QCoro::Task<void> LoginUsernamePromptScreen::_save()
{
    if (!m_username->validate())
        co_return;
    const QString name = m_username->text().trimmed();
    // The lambda copies the name, so later edits to the field do not change what is written.
    auto saving = screens::write(this, busy([this](bool on) { setSaving(on); }),
                                 [name](Tavrel &t) { return t.setLoginUsername(name); },
                                 QStringLiteral("Benutzername konnte nicht gespeichert werden."));
    const auto saved = co_await saving;
    // Only a successful write closes the prompt. On failure it stays open with the name still
    // typed.
    if (saved.ok())
        _dismiss();
}

void LoginUsernamePromptScreen::_dismiss()
{
    // Without this guard a second call would record and save again and pop a second page.
    if (m_dismissed)
        return;
    m_dismissed = true;
    if (::tavrel) {
        ::tavrel->loginUsernamePromptDismissed = true;
        ::tavrel->save();
    }
    // Calls the base goBack, because this class's override would call _dismiss, hit the guard and
    // never close the page.
    ui::Page::goBack();
}

void LoginUsernamePromptScreen::goBack()
{
    if (!_saving)
        _dismiss();
}

void LoginUsernamePromptScreen::keyPressEvent(QKeyEvent *event)
{
    // The platform's back action: refused as a pop, taken as skipping.
    if (event->key() == Qt::Key_Back
        || event->matches(QKeySequence::Back)) {
        if (!_saving)
            _dismiss();
        // Accepted even while saving, so the press never reaches ui::Page::keyPressEvent.
        event->accept();
        return;
    }
    ui::Page::keyPressEvent(event);
}

void LoginUsernamePromptScreen::showEvent(QShowEvent *event)
{
    ui::Page::showEvent(event);
    m_username->edit()->setFocus();
}
