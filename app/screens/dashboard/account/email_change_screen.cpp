/*
 * Drives a three-page stack (loading spinner, start form, code form) for changing the account's
 * e-mail address. The constructor builds the pages and starts _load, which reads the pending
 * change from the server into m_step and m_pendingAddress. rebuild picks the shown page from
 * m_loading and m_step and refreshes the texts and focus. Sending an address sets the step to
 * "old"; a confirmed code either ends with "done" or moves to "new"; cancelling clears the step.
 * Every write goes through screens::write with setBusy as its busy callback, and every submit
 * method returns early while m_busy is set.
 */
#include "screens/dashboard/account/email_change_screen.h"

#include "api/reply.h"
#include "main.h"
#include "screens/screen_cycle.h"
#include "tavrel.h"
#include "theme/app_theme.h"
#include "ui/input_field.h"
#include "ui/navigator.h"
#include "ui/overlays.h"
#include "ui/plain_text.h"
#include "ui/spinner.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

// The values follow the order in which pages are added to m_pages: the loading page in the
// constructor, then _buildStartForm, then _buildCodeForm. This lets rebuild use them directly as
// stack indices.
enum Page { LoadingPage, StartPage, CodePage };

// A text member; none when absent or not a text.
std::optional<QString> textMember(const nlohmann::ordered_json &object, const char *key)
{
    // A null, array or other non-object reply gives none here instead of being searched with find.
    if (!object.is_object())
        return std::nullopt;
    auto it = object.find(key);
    if (it == object.end() || !it->is_string())
        return std::nullopt;
    return api::toQString(it->get<std::string>());
}

// Word-wrapped label with a "muted" dynamic property, named so it can be found by object name; the
// caller adds it to a layout, which gives it a parent.
QLabel *mutedText(const char *name)
{
    auto *l = new QLabel;
    l->setObjectName(QLatin1String(name));
    l->setProperty("muted", true);
    l->setWordWrap(true);
    return l;
}

// Shows a success alert; onConfirm, when given, receives the dialog handle, as
// ui::closeAndGoBack() does after a finished change.
void success(const QString &title, const QString &text, std::function<void(ui::DialogHandle &)> onConfirm = {})
{
    ui::AlertOptions o;
    o.type = ui::AlertType::Success;
    o.title = title;
    o.text = text;
    o.onConfirmWithHandle = std::move(onConfirm);
    ui::showAlert(o);
}

} // namespace

EmailChangeScreen::EmailChangeScreen(QWidget *parent)
    : ui::Page(Options{.title = QStringLiteral("E-Mail-Adresse ändern"), .margins = QMargins(16, 16, 16, 16)}, parent)
{
    setObjectName(QStringLiteral("emailChangeScreen"));
    m_pages = new QStackedWidget;
    content()->addWidget(m_pages);

    auto *loading = new QWidget;
    auto *lv = new QVBoxLayout(loading);
    lv->setContentsMargins(0, 48, 0, 48);
    auto *spinner = new ui::Spinner;
    spinner->setObjectName(QStringLiteral("emailChangeSpinner"));
    lv->addWidget(spinner, 0, Qt::AlignHCenter);
    m_pages->addWidget(loading);

    // Both forms are built after the loading page so their stack indices match StartPage and
    // CodePage.
    _buildStartForm();
    _buildCodeForm();
    // rebuild needs every page and form widget to exist, since it writes to m_currentAddress and
    // m_codeText and focuses m_newAddress or m_code.
    rebuild();
    // The task is started and not awaited; the constructor returns once _load first suspends on
    // the status request.
    _load();
}

void EmailChangeScreen::_buildStartForm()
{
    auto *form = new QWidget;
    form->setObjectName(QStringLiteral("startForm"));
    auto *v = new QVBoxLayout(form);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    m_currentAddress = mutedText("currentAddress");
    v->addWidget(m_currentAddress);
    v->addSpacing(24);
    auto *caption = new QLabel(QStringLiteral("Neue E-Mail-Adresse"));
    caption->setFont(theme::font(theme::kBodyFamily, 700, 14));
    v->addWidget(caption);
    v->addSpacing(8);
    m_newAddress = new ui::InputField;
    m_newAddress->setObjectName(QStringLiteral("newAddressField"));
    m_newAddress->setAccessibleName(QStringLiteral("Neue E-Mail-Adresse"));
    m_newAddress->setPlaceholderText(QStringLiteral("name@beispiel.de"));
    m_newAddress->setInputMethodHints(Qt::ImhEmailCharactersOnly);
    v->addWidget(m_newAddress);
    v->addSpacing(16);
    m_requestButton = new ui::BusyButton(QStringLiteral("Code anfordern"));
    m_requestButton->setObjectName(QStringLiteral("requestCodeButton"));
    m_requestButton->setAutoDefault(false);
    m_requestButton->setMinimumHeight(44);
    v->addWidget(m_requestButton);
    // No busy check is needed on the click, because _submitNewEmail itself returns while m_busy is
    // set.
    connect(m_requestButton, &QPushButton::clicked, this, [this] { _submitNewEmail(); });
    connect(m_newAddress, &QLineEdit::returnPressed, this, [this] {
        if (!m_busy)
            _submitNewEmail();
    });
    m_pages->addWidget(form);
}

void EmailChangeScreen::_buildCodeForm()
{
    auto *form = new QWidget;
    form->setObjectName(QStringLiteral("codeForm"));
    auto *v = new QVBoxLayout(form);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    m_codeText = mutedText("codeText");
    v->addWidget(m_codeText);
    v->addSpacing(16);
    m_code = new ui::InputField;
    m_code->setObjectName(QStringLiteral("codeField"));
    m_code->setAccessibleName(QStringLiteral("Code"));
    m_code->setPlaceholderText(QStringLiteral("Code"));
    // The digits hint only affects input methods; the code is sent as typed, after trimming.
    m_code->setInputMethodHints(Qt::ImhDigitsOnly);
    v->addWidget(m_code);
    v->addSpacing(16);
    m_confirmButton = new ui::BusyButton(QStringLiteral("Bestätigen"));
    m_confirmButton->setObjectName(QStringLiteral("confirmCodeButton"));
    m_confirmButton->setAutoDefault(false);
    m_confirmButton->setMinimumHeight(44);
    v->addWidget(m_confirmButton);
    v->addSpacing(8);
    m_cancelButton = new QPushButton(QStringLiteral("Abbrechen"));
    m_cancelButton->setObjectName(QStringLiteral("cancelChangeButton"));
    m_cancelButton->setProperty("kind", "text");
    m_cancelButton->setAutoDefault(false);
    v->addWidget(m_cancelButton, 0, Qt::AlignHCenter);
    connect(m_confirmButton, &QPushButton::clicked, this, [this] { _submitCode(); });
    connect(m_code, &QLineEdit::returnPressed, this, [this] {
        if (!m_busy)
            _submitCode();
    });
    connect(m_cancelButton, &QPushButton::clicked, this, [this] { _cancel(); });
    m_pages->addWidget(form);
}

void EmailChangeScreen::rebuild()
{
    // Loading wins over any step. With any step text set, the code form shows; otherwise the start
    // form shows. Example: m_loading false and m_step "new" gives CodePage, index 2.
    const int page = m_loading ? LoadingPage : m_step ? CodePage : StartPage;
    m_pages->setCurrentIndex(page);
    // Hidden pages get an Ignored size policy so the stack's height follows only the visible page;
    // adjustSize then resizes it to that page.
    for (int i = 0; i < m_pages->count(); ++i)
        m_pages->widget(i)->setSizePolicy(QSizePolicy::Preferred,
                                          i == page ? QSizePolicy::Preferred : QSizePolicy::Ignored);
    m_pages->adjustSize();
    m_currentAddress->setText(QStringLiteral("Aktuelle Adresse: ")
                              + ui::oneLineText(tavrel ? tavrel->email.value() : QString()));
    // Every step other than "old", including "new", names the pending address in the hint.
    const QString where = m_step == QLatin1String("old")
                              ? QStringLiteral("deine aktuelle Adresse")
                              : QStringLiteral("deine neue Adresse (") + ui::oneLineText(m_pendingAddress)
                                    + QLatin1Char(')');
    m_codeText->setText(QStringLiteral("Wir haben einen Code an ") + where
                        + QStringLiteral(" geschickt. Gib ihn hier ein, um fortzufahren."));
    if (page == StartPage)
        m_newAddress->setFocus();
    else if (page == CodePage)
        m_code->setFocus();
}

void EmailChangeScreen::setBusy(bool busy)
{
    // One flag covers all three actions, and cancel is disabled while any write runs, so this
    // screen sends one request at a time.
    m_busy = busy;
    m_requestButton->setBusy(busy);
    m_confirmButton->setBusy(busy);
    m_cancelButton->setEnabled(!busy);
}

QCoro::Task<void> EmailChangeScreen::_load()
{
    // self notices if the screen is destroyed during the await; t does the same for the global
    // tavrel.
    QPointer<EmailChangeScreen> self(this);
    m_loading = true;
    rebuild();
    QPointer<Tavrel> t(::tavrel);
    std::optional<nlohmann::ordered_json> status;
    if (t) // (no co_await inside ?:, GCC 12 miscompiles it)
        status = co_await t->getEmailChangeStatus();
    if (!self)
        co_return;
    m_loading = false;
    // A failed read is silent and leads to the start form.
    if (status && status->is_object() && !status->empty()) {
        m_step = textMember(*status, "step");
        m_pendingAddress = textMember(*status, "email").value_or(QString());
    } else {
        m_step.reset();
    }
    rebuild();
}

QCoro::Task<void> EmailChangeScreen::_submitNewEmail()
{
    if (m_busy)
        co_return;
    const QString address = m_newAddress->text().trimmed();
    // Only a minimal check: "x@" passes and the server decides the rest.
    if (address.isEmpty() || !address.contains(QLatin1Char('@'))) {
        showError(std::nullopt, QStringLiteral("Bitte gib eine gültige E-Mail-Adresse ein."));
        co_return;
    }
    auto startedTask = screens::write(
        this, busy([this](bool on) { setBusy(on); }), [address](Tavrel &t) { return t.startEmailChange(address); },
        QStringLiteral("Code konnte nicht gesendet werden."));
    const auto started = co_await startedTask;
    // When the write is not ok, the method just returns and the start form keeps its input; the
    // failure text was handed to screens::write.
    if (!started.ok())
        co_return;
    // The first code goes to the current address, so the step is set to "old" locally without
    // reading the status again.
    m_step = QStringLiteral("old");
    m_pendingAddress = address;
    rebuild();
    success(QStringLiteral("Code gesendet"), QStringLiteral("Wir haben einen Code an deine aktuelle Adresse geschickt."));
}

QCoro::Task<void> EmailChangeScreen::_submitCode()
{
    if (m_busy)
        co_return;
    const QString code = m_code->text().trimmed();
    if (code.isEmpty()) {
        showError(std::nullopt, QStringLiteral("Bitte gib den Code ein."));
        co_return;
    }
    // The code stays for a correction when it is refused.
    auto confirmedTask = screens::write(
        this, busy([this](bool on) { setBusy(on); }), [code](Tavrel &t) { return t.confirmEmailChangeCode(code); },
        QStringLiteral("Der Code war falsch oder ist abgelaufen."));
    const auto confirmed = co_await confirmedTask;
    if (!confirmed.ok())
        co_return;
    // ok() is taken to mean that result holds a value.
    const nlohmann::ordered_json &result = *confirmed.result;
    m_code->clear();
    // On "done" the step is left as it was; the alert's confirm closes the dialog and leaves the
    // screen.
    if (textMember(result, "step") == QLatin1String("done")) {
        rebuild();
        success(QStringLiteral("Erfolgreich"), QStringLiteral("Deine E-Mail-Adresse wurde geändert."),
                ui::closeAndGoBack());
        co_return;
    }
    // Any other reply, including one without a step, counts as the second stage. The reply's
    // address replaces the pending one only when it is present.
    m_step = QStringLiteral("new");
    if (const std::optional<QString> address = textMember(result, "email"))
        m_pendingAddress = *address;
    rebuild();
    success(QStringLiteral("Code gesendet"), QStringLiteral("Wir haben einen Code an deine neue Adresse geschickt."));
}

QCoro::Task<void> EmailChangeScreen::_cancel()
{
    if (m_busy)
        co_return;
    auto cancelledTask = screens::write(
        this, busy([this](bool on) { setBusy(on); }), [](Tavrel &t) { return t.cancelEmailChange(); },
        QStringLiteral("Konnte nicht abgebrochen werden."));
    const auto cancelled = co_await cancelledTask;
    if (!cancelled.ok())
        co_return;
    // Only a successful cancel clears the inputs and the step, which returns to an empty start
    // form; on failure the code form stays.
    m_newAddress->clear();
    m_code->clear();
    m_step.reset();
    rebuild();
}
