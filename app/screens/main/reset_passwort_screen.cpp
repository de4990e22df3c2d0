#include "screens/main/reset_passwort_screen.h"

#include "main.h"
#include "screens/main/components/centered_page.h"
#include "screens/main/components/flat_app_bar.h"
#include "screens/main/components/logo_image.h"
#include "screens/main/components/validated_field.h"
#include "tavrel.h"
#include "ui/navigator.h"
#include "ui/overlays.h"

#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

ResetPasswortScreen::ResetPasswortScreen(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("resetPasswortScreen"));
    auto *column = new QWidget;
    auto *v = new QVBoxLayout(column);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    v->addWidget(new LogoImage(248), 0, Qt::AlignHCenter);
    v->addSpacing(16);

    _identifierInput = new ValidatedField(QStringLiteral("Benutzername / E-Mail"), QStringLiteral("person"));
    _identifierInput->setObjectName(QStringLiteral("identifierField"));
    _identifierInput->setAutofillHints({QStringLiteral("email")});
    _identifierInput->setValidator(
        [](const QString &text) {
            return text.isEmpty() ? QStringLiteral("Bitte geben einen Benutzernamen / E-Mail ein") : QString();
        },
        ValidatedField::Mode::Live);
    v->addWidget(_identifierInput);
    v->addSpacing(16);

    _button = new QPushButton(QStringLiteral("Passwort zurücksetzen"));
    _button->setObjectName(QStringLiteral("resetButton"));
    _button->setMinimumHeight(44);
    _button->setAutoDefault(false);
    v->addWidget(_button);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The desktop has no system back gesture: a back button and Escape.
    auto goBack = [this] {
        if (ui::Navigator::instance().current() == this)
            ui::Navigator::instance().back();
    };
    layout->addWidget(new FlatAppBar(QString(), goBack));
    layout->addWidget(new CenteredPage(column, false), 1);
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    connect(escape, &QShortcut::activated, this, goBack);
    setFocusProxy(_identifierInput->edit());
    setTabOrder(_identifierInput->edit(), _button);

    connect(_identifierInput, &ValidatedField::submitted, this, [this] { _submit(); });
    connect(_button, &QPushButton::clicked, this, [this] { _submit(); });
}

QCoro::Task<void> ResetPasswortScreen::_submit()
{
    if (!_identifierInput->validate())
        co_return;
    QPointer<ResetPasswortScreen> self(this);
    const QString identifier = _identifierInput->text(); // as typed
    QPointer<Tavrel> t(::tavrel);
    const bool ok = t ? co_await t->resetpassword(identifier) : false;
    // A failure was told (or not) by the controller.
    if (!ok || !self)
        co_return;
    if (ui::Navigator::instance().current() == self)
        ui::Navigator::instance().back();
    ui::AlertOptions o;
    o.type = ui::AlertType::Success;
    o.title = QStringLiteral("Erfolgreich");
    o.text = QStringLiteral("Wir haben dir eine E-Mail gesendet");
    ui::showAlert(o);
}
