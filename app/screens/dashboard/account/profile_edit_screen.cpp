/*
 * Edits the account's profile in a three-page stack: loading, failed with retry, and the form. The
 * constructor creates the text fields through addField; each field is found again by its
 * accessible name. It then starts _load, which fetches the profile; fill copies the stored values
 * into the fields and records them as the baseline for hasUnsavedInput. The avatar and the
 * birthday come from platform pickers. _save sends a changed login name first, then the whole
 * profile, reloads it and leaves with a success alert.
 */
#include "screens/dashboard/account/profile_edit_screen.h"

#include "main.h"
#include "models/gender.h"
#include "platform/image_picker.h"
#include "screens/screen_cycle.h"
#include "tavrel.h"
#include "theme/app_theme.h"
#include "ui/navigator.h"
#include "ui/overlays.h"
#include "ui/sheets.h"
#include "ui/spinner.h"
#include "ui/text_controller.h"
#include "ui/input_field.h"
#include "widget/app_dropdown.h"
#include "widget/profile_widget.h"
#include "widget/tap_area.h"
#include "widget/text_field_widget.h"

#include <QDate>
#include <QLabel>
#include <QLineEdit>
#include <QValidator>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

// These labels are both the visible captions and the keys for field() and text(), so fill and
// _save must use exactly the same text as addField.
const QString kBirthday = QStringLiteral("Geburtstag");
const QString kLoginName = QStringLiteral("Benutzername (optional, für den Login statt E-Mail)");

// A server date ("1987-04-09", also with a time after it); invalid otherwise.
QDate parseDate(const QString &text)
{
    // If the whole text is not a plain date, only its first ten characters are tried. Example:
    // "1987-04-09 12:00" gives 9 April 1987. Text of ten characters or fewer that fails stays
    // invalid.
    const QString t = text.trimmed();
    QDate d = QDate::fromString(t, Qt::ISODate);
    if (!d.isValid() && t.size() > 10)
        d = QDate::fromString(t.left(10), Qt::ISODate);
    return d;
}

// Upper-cases whatever is typed and never rejects input; the two-character limit comes from the
// field's maxLength.
class CapitalsValidator : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString &input, int &) const override
    {
        input = input.toUpper();
        return Acceptable;
    }
};

} // namespace

ProfileEditScreen::ProfileEditScreen(QWidget *parent) : ui::Page(QStringLiteral("Profil bearbeiten"), parent)
{
    setObjectName(QStringLiteral("profileEditScreen"));
    // Pages are added as loading, failed, then form, because showState uses int(state) as the
    // stack index.
    m_pages = new QStackedWidget;
    content()->addWidget(m_pages);

    // Loading
    auto *loading = new QWidget;
    auto *lv = new QVBoxLayout(loading);
    lv->setContentsMargins(0, 48, 0, 48);
    auto *spinner = new ui::Spinner;
    spinner->setObjectName(QStringLiteral("profileEditSpinner"));
    lv->addWidget(spinner, 0, Qt::AlignHCenter);
    m_pages->addWidget(loading);

    // Failed
    auto *failed = new QWidget;
    auto *fv = new QVBoxLayout(failed);
    fv->setContentsMargins(0, 48, 0, 48);
    fv->setSpacing(16);
    auto *message = new QLabel(QStringLiteral("Profil konnte nicht geladen werden."));
    message->setObjectName(QStringLiteral("profileEditFailed"));
    message->setAlignment(Qt::AlignHCenter);
    message->setWordWrap(true);
    fv->addWidget(message);
    auto *retry = new QPushButton(QStringLiteral("Erneut versuchen"));
    retry->setObjectName(QStringLiteral("retryButton"));
    retry->setAutoDefault(false);
    // Retry runs _load again, which first switches back to the spinner.
    connect(retry, &QPushButton::clicked, this, [this] { _load(); });
    fv->addWidget(retry, 0, Qt::AlignHCenter);
    m_pages->addWidget(failed);

    // The form
    auto *form = new QWidget;
    auto *v = new QVBoxLayout(form);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    auto *avatarHolder = new QWidget;
    // The holder's layout is a slot whose only widget refreshAvatar replaces.
    m_avatarSlot = new QVBoxLayout(avatarHolder);
    m_avatarSlot->setContentsMargins(0, 0, 0, 0);
    v->addWidget(avatarHolder);
    v->addSpacing(24);

    auto *caption = new QLabel(QStringLiteral("Anrede"));
    caption->setFont(theme::font(theme::kBodyFamily, 700, 16));
    v->addWidget(caption);
    v->addSpacing(8);
    QList<AppDropdown::Item> choices;
    // Each gender choice is both label and value; the dropdown callback stores the chosen text in
    // m_salutation.
    for (const QString &choice : gender::choices())
        choices.append({choice, choice, true, {}});
    m_salutationBox = new AppDropdown(QString(), choices, [this](const QString &value) { m_salutation = value; });
    m_salutationBox->setObjectName(QStringLiteral("salutationDropdown"));
    m_salutationBox->setAccessibleName(QStringLiteral("Anrede"));
    v->addWidget(m_salutationBox);
    v->addSpacing(16);

    // Each field gets its own TextController, parented to the screen. The label becomes the
    // accessible name that field() matches. Widgets are appended to m_fields in creation order,
    // which is the order fieldTexts compares.
    auto addField = [this, v](const QString &label, TextFieldWidget::Options options = {}) {
        auto *controller = new ui::TextController(QString(), this);
        auto *w = new TextFieldWidget(controller, label, options);
        w->field()->setAccessibleName(label);
        v->addWidget(w);
        v->addSpacing(16);
        m_fields << w;
    };
    addField(QStringLiteral("Firma"));
    addField(QStringLiteral("Vorname"));
    addField(QStringLiteral("Nachname"));
    addField(QStringLiteral("Straße"));
    addField(QStringLiteral("Haus Nr."));
    addField(QStringLiteral("Stadt"));
    addField(QStringLiteral("Postleitzahl"));
    addField(QStringLiteral("Land (ISO-Code, z.B. DE)"),
             TextFieldWidget::Options{.maxLength = 2, .textCapitalization = TextCapitalization::Characters});
    // Typed letters of the country code show as capitals, as on a phone keyboard.
    m_fields.last()->field()->setValidator(new CapitalsValidator(m_fields.last()->field()));
    addField(kLoginName);
    addField(QStringLiteral("Telefon"));
    // Birthday is read-only and filled only through the date picker that _pickBirthday opens on a
    // tap.
    addField(kBirthday, TextFieldWidget::Options{.readOnly = true, .onTap = [this] { _pickBirthday(); }});

    v->addSpacing(8);
    m_saveButton = new QPushButton(QStringLiteral("Speichern"));
    m_saveButton->setObjectName(QStringLiteral("saveButton"));
    m_saveButton->setAutoDefault(false);
    m_saveButton->setMinimumHeight(44);
    connect(m_saveButton, &QPushButton::clicked, this, [this] { _save(); });
    v->addWidget(m_saveButton);
    m_pages->addWidget(form);

    _load();
}

TextFieldWidget *ProfileEditScreen::field(const QString &label) const
{
    // Linear search that returns the first field with this accessible name, or null; text() then
    // yields an empty string.
    for (TextFieldWidget *w : m_fields)
        if (w->field()->accessibleName() == label)
            return w;
    return nullptr;
}

QString ProfileEditScreen::text(const QString &label) const
{
    TextFieldWidget *w = field(label);
    return w ? w->controller()->text() : QString();
}

void ProfileEditScreen::showState(State state)
{
    m_pages->setCurrentIndex(int(state));
    // Only the shown page counts for the column's height.
    for (int i = 0; i < m_pages->count(); ++i)
        m_pages->widget(i)->setSizePolicy(QSizePolicy::Preferred,
                                          i == int(state) ? QSizePolicy::Preferred : QSizePolicy::Ignored);
    m_pages->adjustSize();
}

QCoro::Task<void> ProfileEditScreen::_load()
{
    QPointer<ProfileEditScreen> self(this);
    showState(State::Loading);
    QPointer<Tavrel> t(::tavrel);
    bool ok = false;
    if (t)
        ok = co_await t->getProfileData();
    // The screen may have been closed during the fetch; nothing here may be touched then.
    if (!self)
        co_return;
    // A reply that could not be read stored nothing, so what this session
    // read before is still the account's profile.
    if (!t || (!ok && !t->profileRead())) {
        // The failed page shows only when tavrel is gone, or when the fetch failed and nothing was
        // read earlier in this session.
        showState(State::Failed);
        co_return;
    }
    fill();
    showState(State::Form);
}

void ProfileEditScreen::fill()
{
    // Safe to dereference here only because _load calls fill after checking t.
    const Tavrel &t = *tavrel;
    const QList<std::pair<QString, QString>> values{
        {QStringLiteral("Firma"), t.company.value()},
        {QStringLiteral("Vorname"), t.firstname.value()},
        {QStringLiteral("Nachname"), t.lastname.value()},
        {QStringLiteral("Straße"), t.street.value()},
        {QStringLiteral("Haus Nr."), t.houseNumber.value()},
        {QStringLiteral("Stadt"), t.city.value()},
        {QStringLiteral("Postleitzahl"), t.postalCode.value()},
        {QStringLiteral("Land (ISO-Code, z.B. DE)"), t.country.value()},
        {kLoginName, t.loginUsername.value()},
        {QStringLiteral("Telefon"), t.telephone.value()},
        {kBirthday, t.birthdate.value()},
    };
    for (const auto &[label, value] : values) {
        TextFieldWidget *w = field(label);
        // Labels with no matching field are skipped.
        if (!w)
            continue;
        // The capitals are for typing: a stored value goes in as it is.
        QLineEdit *edit = w->field();
        const QValidator *validator = edit->validator();
        // QLineEdit does not delete a validator it is unset from, so the same object can be put
        // back afterwards.
        edit->setValidator(nullptr);
        w->controller()->setText(value);
        edit->setValidator(validator);
    }
    m_salutation = t.gender.value();
    m_salutationBox->setValue(m_salutation);
    // With no stored salutation the selection is cleared to -1, so no choice looks picked.
    if (m_salutation.isEmpty())
        m_salutationBox->setCurrentIndex(-1);
    refreshAvatar();
    // m_filled gates hasUnsavedInput, so nothing counts as unsaved before the first fill; the
    // baseline is taken after the fields are filled.
    m_filled = true;
    m_filledTexts = fieldTexts();
    m_filledSalutation = m_salutation;
}

QStringList ProfileEditScreen::fieldTexts() const
{
    QStringList texts;
    for (const TextFieldWidget *w : m_fields)
        texts << w->controller()->text();
    return texts;
}

bool ProfileEditScreen::hasUnsavedInput() const
{
    // Example: after fill, typing into Stadt makes fieldTexts differ, which gives true. Any picked
    // image counts, even the current picture's file.
    return m_filled
        && (m_pickedImage || m_salutation != m_filledSalutation || fieldTexts() != m_filledTexts);
}

void ProfileEditScreen::refreshAvatar()
{
    // The old avatar may be the one whose tap led here: it goes later.
    while (QLayoutItem *item = m_avatarSlot->takeAt(0)) {
        if (QWidget *w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        // Deleting the layout item leaves its widget alone; the widget was already scheduled for
        // deletion.
        delete item;
    }
    // Without a picked image the account's avatar URL is shown, and tapping it picks one. With a
    // picked image, a TapArea wraps a preview of the local file.
    if (!m_pickedImage) {
        m_avatarSlot->addWidget(
            new ProfileWidget(tavrel ? tavrel->avatarDisplayUrl() : QString(), true, [this] { _pickImage(); }));
        return;
    }
    auto *tap = new TapArea;
    tap->setObjectName(QStringLiteral("pickedAvatar"));
    tap->setRadius(ProfileWidget::kAvatarSize / 2.0);
    tap->setToolTip(QStringLiteral("Anderes Bild wählen"));
    auto *inner = new QVBoxLayout(tap);
    inner->setContentsMargins(0, 0, 0, 0);
    auto *picture = new ProfileFileWidget(*m_pickedImage);
    // Clicks pass through the preview to the surrounding TapArea, which owns the tap.
    picture->setAttribute(Qt::WA_TransparentForMouseEvents);
    inner->addWidget(picture);
    tap->setOnTap([this] { _pickImage(); });
    m_avatarSlot->addWidget(tap);
}

QCoro::Task<void> ProfileEditScreen::_pickImage()
{
    QPointer<ProfileEditScreen> self(this);
    const std::optional<QString> path = co_await platform::pickImage();
    // A cancelled picker gives no path and leaves everything as it was.
    if (!self || !path)
        co_return;
    // The data URL is built before any state changes, so an unreadable file keeps the earlier
    // pick.
    const std::optional<QString> data = platform::imageDataUrl(*path);
    if (!data) {
        showError(std::nullopt, QStringLiteral("Das Bild konnte nicht gelesen werden."));
        co_return;
    }
    // The path drives the preview and the unsaved check; the data URL is what _save sends.
    m_pickedImage = *path;
    m_avatarData = *data;
    refreshAvatar();
}

QCoro::Task<void> ProfileEditScreen::_pickBirthday()
{
    QPointer<ProfileEditScreen> self(this);
    TextFieldWidget *w = field(kBirthday);
    if (!w)
        co_return;
    // Guarded because the controller can be gone by the time the picker returns.
    QPointer<ui::TextController> birthday(w->controller());
    ui::DatePickerOptions options;
    const QDate current = parseDate(birthday->text());
    // Example: an empty or unreadable field opens at 2000-01-01; the choice is limited to
    // 1900-01-01 through today.
    options.initial = current.isValid() ? current : QDate(2000, 1, 1);
    options.first = QDate(1900, 1, 1);
    options.last = QDate::currentDate();
    const std::optional<QDate> chosen = co_await ui::pickDate(options);
    if (!self || !birthday || !chosen)
        co_return;
    // Written as yyyy-MM-dd, which parseDate reads back.
    birthday->setText(chosen->toString(QStringLiteral("yyyy-MM-dd")));
}

QCoro::Task<void> ProfileEditScreen::_save()
{
    QPointer<ProfileEditScreen> self(this);
    QPointer<Tavrel> t(::tavrel);
    if (!t)
        co_return;
    // All values are copied before the first await, so edits made during the save do not change
    // what is sent.
    const QString salutation = m_salutation;
    const QString company = text(QStringLiteral("Firma"));
    const QString firstname = text(QStringLiteral("Vorname"));
    const QString lastname = text(QStringLiteral("Nachname"));
    const QString street = text(QStringLiteral("Straße"));
    const QString houseNumber = text(QStringLiteral("Haus Nr."));
    const QString city = text(QStringLiteral("Stadt"));
    const QString postalCode = text(QStringLiteral("Postleitzahl"));
    const QString country = text(QStringLiteral("Land (ISO-Code, z.B. DE)"));
    const QString loginName = text(kLoginName).trimmed();
    const QString telephone = text(QStringLiteral("Telefon"));
    const QString birthdate = text(kBirthday);
    const std::optional<QString> avatar = m_avatarData;

    // An empty login name is never sent: it can't be removed here. The
    // profile is saved also when the page was left meanwhile.
    if (!loginName.isEmpty() && loginName != t->loginUsername.value()) {
        auto naming = screens::write(this, screens::noBusy(),
                                     [loginName](Tavrel &c) { return c.setLoginUsername(loginName); },
                                     QStringLiteral("Benutzername konnte nicht gespeichert werden."));
        const auto named = co_await naming;
        // If the login name write gives no result, or tavrel is gone, the profile itself is not
        // sent.
        if (!named.result || !t)
            co_return;
    }

    // self.data() is null if the screen was destroyed while the login name was being saved.
    auto saving = screens::write(
        self.data(), screens::noBusy(),
        [salutation, company, firstname, lastname, country, city, houseNumber, street, postalCode, telephone,
         birthdate, avatar](Tavrel &c) {
            return c.changeProfileData(salutation, company, firstname, lastname, country, city, houseNumber, street,
                                       postalCode, telephone, birthdate, avatar);
        },
        QStringLiteral("Profil Daten konnten nicht gespeichert werden"), screens::ErrorText::none);
    const auto saved = co_await saving;
    // With no result the screen stays and keeps the typed input.
    if (!saved.result)
        co_return;
    if (t)
        co_await t->getProfileData(); // a failure here is ignored
    // Leaves only while it is still the top screen: a second press, or a
    // Back during the save, must not take another screen with it.
    if (!self || ui::Navigator::instance().current() != self.data())
        co_return;
    // The screen goes back before the success alert is shown.
    self->goBack();
    ui::AlertOptions o;
    o.type = ui::AlertType::Success;
    o.title = QStringLiteral("Erfolgreich");
    o.text = QStringLiteral("Profil Daten gespeichert");
    ui::showAlert(o);
}
