/*
 * Builds the ticket form from the server's metadata, then submits it. The constructor shows a
 * spinner and starts _load. _load fills the category, priority and service lists and picks
 * defaults. It then shows either the unavailable notice or the form built by buildForm. The
 * dropdown callbacks write the _category, _priority and _service fields, and _submit reads them.
 * It sends the ticket through screens::write, then pops the screen with true, or reports the new
 * ticket to the created-later handler if the screen was already left.
 */
#include "screens/dashboard/tickets/ticket_create_screen.h"

#include "api/reply.h"
#include "main.h"
#include "screens/dashboard/components/growing_text_edit.h"
#include "screens/screen_cycle.h"
#include "tavrel.h"
#include "theme/app_theme.h"
#include "ui/input_field.h"
#include "ui/navigator.h"
#include "ui/spinner.h"
#include "widget/app_dropdown.h"

#include <QLabel>
#include <QVBoxLayout>

namespace {

// Bold 16 px caption set above each form field.
QLabel *caption(const QString &text)
{
    auto *label = new QLabel(text);
    label->setFont(theme::font(theme::kBodyFamily, 700, 16));
    return label;
}

// A missing or mistyped key counts as empty.
const api::Json &member(const api::Json &object, const char *key, const api::Json &empty)
{
    const auto it = object.find(key);
    // A key holding the wrong JSON type yields the fallback too, so callers can iterate the result
    // without checking it.
    return it != object.end() && it->type() == empty.type() ? *it : empty;
}

} // namespace

// The loading box and the unavailable label both sit in the content column, and _load later hides
// or shows them. The coroutine runs without being awaited.
TicketCreateScreen::TicketCreateScreen(QWidget *parent) : ui::Page(QStringLiteral("Neues Ticket"), parent)
{
    setObjectName(QStringLiteral("ticketCreateScreen"));
    QVBoxLayout *v = content();
    m_loadingBox = new QWidget;
    auto *loading = new QVBoxLayout(m_loadingBox);
    loading->setContentsMargins(0, 80, 0, 0);
    m_spinner = new ui::Spinner(36);
    m_spinner->setObjectName(QStringLiteral("ticketCreateLoading"));
    loading->addWidget(m_spinner, 0, Qt::AlignHCenter);
    v->addWidget(m_loadingBox);
    m_unavailable = new QLabel(
        QStringLiteral("Ticket-Erstellung derzeit nicht möglich. Bitte versuche es später erneut."));
    m_unavailable->setObjectName(QStringLiteral("ticketCreateUnavailable"));
    m_unavailable->setWordWrap(true);
    m_unavailable->setAlignment(Qt::AlignCenter);
    m_unavailable->setContentsMargins(0, 80, 0, 0);
    m_unavailable->hide();
    v->addWidget(m_unavailable);
    _load();
}

// Unknown types come back unchanged as their raw string.
QString TicketCreateScreen::_serviceTypeLabel(const QString &type)
{
    if (type == QLatin1String("kvm"))
        return QStringLiteral("RootServer");
    if (type == QLatin1String("paperless"))
        return QStringLiteral("Paperless");
    if (type == QLatin1String("gameserver"))
        return QStringLiteral("GameServer");
    return type;
}

QCoro::Task<void> TicketCreateScreen::_load()
{
    // The QPointers detect whether the screen or the global client was destroyed while the request
    // was suspended.
    QPointer<TicketCreateScreen> self(this);
    QPointer<Tavrel> t(::tavrel);
    std::optional<api::Json> meta;
    // Without a client, meta stays empty and the screen shows the unavailable notice.
    if (t)
        meta = co_await t->getTicketsMeta();
    if (!self || !self->isOpen())
        co_return;
    _loading = false;
    m_loadingBox->hide();
    if (!meta) {
        _unavailable = true;
        m_unavailable->show();
        co_return;
    }
    const api::Json emptyList = api::Json::array();
    const api::Json emptyMap = api::Json::object();
    // Each category pair is (slug, name).
    for (const api::Json &c : member(*meta, "categories", emptyList))
        _categories.append({api::textOf(c, "slug"), api::textOf(c, "name")});
    // Priorities arrive as an object of key to label and keep the object's own iteration order.
    const api::Json &priorities = member(*meta, "priorities", emptyMap);
    for (auto it = priorities.begin(); it != priorities.end(); ++it)
        _priorities.append({api::toQString(it.key()), api::textOf(it.value())});
    for (const api::Json &s : member(*meta, "services", emptyList)) {
        const QString type = api::textOf(s, "type");
        // For example, type "kvm", id "12" and name "Alpha" give the value "kvm:12" and the label
        // "RootServer: Alpha".
        _services.append({type + QLatin1Char(':') + api::textOf(s, "id"),
                          _serviceTypeLabel(type) + QStringLiteral(": ") + api::textOf(s, "name")});
    }
    // Services are optional, but the form needs at least one category and one priority. The first
    // entry of each becomes the preselected value.
    _unavailable = _categories.isEmpty() || _priorities.isEmpty();
    if (!_categories.isEmpty())
        _category = _categories.first().first;
    if (!_priorities.isEmpty())
        _priority = _priorities.first().first;
    if (_unavailable) {
        m_unavailable->show();
        co_return;
    }
    buildForm();
}

void TicketCreateScreen::buildForm()
{
    m_form = new QWidget;
    m_form->setObjectName(QStringLiteral("ticketCreateForm"));
    auto *v = new QVBoxLayout(m_form);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    // Adds a caption, 8 px, the field and, except after the last field, 16 px.
    auto group = [v](const QString &label, QWidget *field, bool last = false) {
        v->addWidget(caption(label));
        v->addSpacing(8);
        v->addWidget(field);
        if (!last)
            v->addSpacing(16);
    };

    QList<AppDropdown::Item> categories;
    for (const auto &[slug, name] : std::as_const(_categories))
        categories.append({slug, name});
    m_categoryBox = new AppDropdown(_category.value_or(QString()), categories,
                                    [this](const QString &value) { _category = value; });
    m_categoryBox->setObjectName(QStringLiteral("ticketCategory"));
    group(QStringLiteral("Kategorie"), m_categoryBox);

    QList<AppDropdown::Item> priorities;
    for (const auto &[key, label] : std::as_const(_priorities))
        priorities.append({key, label});
    m_priorityBox = new AppDropdown(_priority.value_or(QString()), priorities,
                                    [this](const QString &value) { _priority = value; });
    m_priorityBox->setObjectName(QStringLiteral("ticketPriority"));
    group(QStringLiteral("Priorität"), m_priorityBox);

    if (!_services.isEmpty()) {
        // The first entry has a null value, and the callback maps it back to no service.
        QList<AppDropdown::Item> services{{QString(), QStringLiteral("Kein bestimmter Dienst")}};
        for (const auto &[value, label] : std::as_const(_services))
            services.append({value, label});
        m_serviceBox = new AppDropdown(QString(), services, [this](const QString &value) {
            _service = value.isNull() ? std::nullopt : std::optional<QString>(value);
        });
        m_serviceBox->setObjectName(QStringLiteral("ticketService"));
        group(QStringLiteral("Betroffener Dienst (optional)"), m_serviceBox);
    }

    m_title = new ui::InputField;
    m_title->setObjectName(QStringLiteral("ticketTitle"));
    m_title->setPlaceholderText(QStringLiteral("Kurze Zusammenfassung"));
    group(QStringLiteral("Titel"), m_title);

    m_message = new GrowingTextEdit(4, 8);
    m_message->setObjectName(QStringLiteral("ticketMessage"));
    m_message->setPlaceholderText(QStringLiteral("Beschreibe dein Anliegen"));
    group(QStringLiteral("Nachricht"), m_message, true);
    // Ctrl+Enter in the message field submits, just like the button.
    connect(m_message, &GrowingTextEdit::submitRequested, this, [this] { _submit(); });

    v->addSpacing(24);
    m_submit = new ui::BusyButton(QStringLiteral("Ticket erstellen"));
    m_submit->setObjectName(QStringLiteral("ticketSubmit"));
    m_submit->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(m_submit, &QPushButton::clicked, this, [this] { _submit(); });
    // Return in the title moves focus to the message instead of submitting.
    connect(m_title, &QLineEdit::returnPressed, this, [this] { m_message->setFocus(); });
    v->addWidget(m_submit);

    content()->addWidget(m_form);
    m_title->setFocus();
}

bool TicketCreateScreen::hasUnsavedInput() const
{
    // The pointers are null until the form is built, so the answer is false while loading. Text
    // that is only whitespace counts as empty.
    return (m_title && !m_title->text().trimmed().isEmpty())
        || (m_message && !m_message->toPlainText().trimmed().isEmpty());
}

QCoro::Task<void> TicketCreateScreen::_submit()
{
    // No form means nothing to submit. _submitting stops a second request while one is pending.
    if (!m_form || _submitting)
        co_return;
    const QString title = m_title->text().trimmed();
    const QString message = m_message->toPlainText().trimmed();
    if (!_category || !_priority || title.isEmpty() || message.isEmpty()) {
        showError(std::nullopt, QStringLiteral("Bitte fülle alle Felder aus."));
        co_return;
    }
    // The values are copied before the await, so the request uses what was chosen at the moment of
    // submitting.
    const QString category = *_category;
    const QString priority = *_priority;
    const std::optional<QString> service = _service;
    // The handler is copied, since the screen may be gone when the request returns.
    const std::function<void()> createdLater = m_createdLater;
    auto creating = screens::write(
        this, busy([this](bool on) {
            _submitting = on;
            m_submit->setBusy(on);
        }),
        [category, title, message, priority, service](Tavrel &t) {
            return t.createTicket(category, title, message, priority, service);
        },
        QStringLiteral("Ticket konnte nicht erstellt werden."));
    const auto created = co_await creating;
    // created.open is false once the screen was left. In that case the handler runs only if the
    // request produced a result.
    if (!created.open) {
        // Left meanwhile: the list below still has to show the new ticket.
        if (created.result && createdLater)
            createdLater();
        co_return;
    }
    // The screen pops itself with true only if it is still on top of the navigator.
    if (created.ok() && ui::Navigator::instance().current() == this)
        ui::Navigator::instance().back(QVariant(true));
}
