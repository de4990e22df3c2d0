#include "screens/main/login_username_prompt_screen.h"

#include "main.h"
#include "screens/main/components/flat_app_bar.h"
#include "screens/main/components/is_screen_open.h"
#include "screens/main/components/validated_field.h"
#include "tavrel.h"
#include "theme/app_theme.h"
#include "ui/navigator.h"
#include "ui/overlays.h"
#include "ui/spinner.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QVBoxLayout>

LoginUsernamePromptScreen::LoginUsernamePromptScreen(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("loginUsernamePromptScreen"));

    auto *content = new QWidget;
    auto *v = new QVBoxLayout(content);
    v->setContentsMargins(16, 16, 16, 16);
    v->setSpacing(0);
    auto *intro = new QLabel(QStringLiteral("Du kannst dir optional einen Benutzernamen aussuchen, mit dem du dich "
                                            "künftig statt mit deiner E-Mail einloggen kannst."));
    intro->setObjectName(QStringLiteral("promptIntro"));
    intro->setWordWrap(true);
    intro->setProperty("muted", true);
    v->addWidget(intro);
    v->addSpacing(24);

    _username = new ValidatedField(QStringLiteral("Benutzername"), QStringLiteral("alternate_email"));
    _username->setObjectName(QStringLiteral("usernameField"));
    _username->setValidator(&LoginUsernamePromptScreen::validateName, ValidatedField::Mode::OnSubmit);
    v->addWidget(_username);
    v->addSpacing(24);

    _saveButton = new ui::BusyButton(QStringLiteral("Speichern"));
    _saveButton->setObjectName(QStringLiteral("saveButton"));
    _saveButton->setMinimumHeight(44);
    _saveButton->setAutoDefault(false);
    v->addWidget(_saveButton);
    v->addSpacing(8);
    _skipButton = new QPushButton(QStringLiteral("Später / Überspringen"));
    _skipButton->setObjectName(QStringLiteral("skipButton"));
    _skipButton->setProperty("kind", QStringLiteral("text"));
    _skipButton->setAutoDefault(false);
    v->addWidget(_skipButton, 0, Qt::AlignHCenter);
    v->addStretch(1);

    auto *scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setWidget(content);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Going back counts as skipping.
    layout->addWidget(new FlatAppBar(QStringLiteral("Benutzername wählen"), [this] { _dismiss(); }));
    layout->addWidget(scroll, 1);

    setFocusProxy(_username->edit());
    setTabOrder(_username->edit(), _saveButton);
    setTabOrder(_saveButton, _skipButton);
    // Enter in the name field submits nothing; only the buttons do.
    connect(_saveButton, &QPushButton::clicked, this, [this] { _save(); });
    connect(_skipButton, &QPushButton::clicked, this, [this] { _dismiss(); });
}

QString LoginUsernamePromptScreen::validateName(const QString &name)
{
    if (name.isEmpty())
        return QStringLiteral("Bitte gib einen Benutzernamen ein oder überspringe");
    if (name.size() < 3 || name.size() > 32)
        return QStringLiteral("Benutzername muss 3-32 Zeichen lang sein");
    static const QRegularExpression pattern(QStringLiteral("^[a-zA-Z0-9_.-]+$"));
    if (!pattern.match(name).hasMatch())
        return QStringLiteral("Nur Buchstaben, Zahlen, _ . - erlaubt");
    return {};
}

void LoginUsernamePromptScreen::setSaving(bool saving)
{
    _saving = saving;
    _saveButton->setBusy(saving);
    _skipButton->setEnabled(!saving);
}

QCoro::Task<void> LoginUsernamePromptScreen::_save()
{
    if (!_username->validate())
        co_return;
    QPointer<LoginUsernamePromptScreen> self(this);
    setSaving(true);
    const QString name = _username->text().trimmed();
    QPointer<Tavrel> t(::tavrel);
    const bool ok = t ? co_await t->setLoginUsername(name) : false;
    if (!self)
        co_return;
    setSaving(false);
    if (ok) {
        _dismiss();
        co_return;
    }
    if (!isScreenOpen(self))
        co_return;
    ui::AlertOptions o;
    o.type = ui::AlertType::Error;
    o.title = QStringLiteral("Fehler");
    o.text = t && t->lastError ? *t->lastError : QStringLiteral("Benutzername konnte nicht gespeichert werden.");
    ui::showAlert(o);
}

void LoginUsernamePromptScreen::_dismiss()
{
    if (_dismissed)
        return;
    _dismissed = true;
    if (::tavrel) {
        ::tavrel->loginUsernamePromptDismissed = true;
        ::tavrel->save();
    }
    if (ui::Navigator::instance().current() == this)
        ui::Navigator::instance().back();
}

void LoginUsernamePromptScreen::keyPressEvent(QKeyEvent *event)
{
    // The platform's back action: refused as a pop, taken as skipping.
    if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Back
        || event->matches(QKeySequence::Back)) {
        if (!_saving)
            _dismiss();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void LoginUsernamePromptScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    _username->edit()->setFocus();
}
