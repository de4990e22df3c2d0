#include "screens/dashboard/domain/domain_nameservers_screen.h"

#include "api/reply.h"
#include "main.h"
#include "tavrel.h"
#include "theme/app_theme.h"
#include "theme/icons.h"
#include "ui/input_field.h"
#include "ui/overlays.h"
#include "ui/spinner.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedLayout>
#include <QToolButton>
#include <QVBoxLayout>

DomainNameserversScreen::DomainNameserversScreen(QWidget *parent)
    : ui::Page(Options{.title = QStringLiteral("Nameserver"), .margins = QMargins(16, 16, 16, 16)}, parent)
{
    setObjectName(QStringLiteral("domainNameserversScreen"));
    auto *holder = new QWidget;
    m_states = new QStackedLayout(holder);
    content()->addWidget(holder, 1);

    m_loadingPage = new QWidget;
    auto *lp = new QVBoxLayout(m_loadingPage);
    lp->addStretch();
    lp->addWidget(new ui::Spinner(36), 0, Qt::AlignHCenter);
    lp->addStretch();
    m_states->addWidget(m_loadingPage);

    m_failedPage = new QWidget;
    auto *fp = new QVBoxLayout(m_failedPage);
    fp->addStretch();
    auto *failed = new QLabel(QStringLiteral("Nameserver konnten nicht geladen werden."));
    failed->setObjectName(QStringLiteral("nameserversFailed"));
    failed->setAlignment(Qt::AlignCenter);
    failed->setWordWrap(true);
    fp->addWidget(failed);
    fp->addSpacing(16);
    m_retryButton = new QPushButton(QStringLiteral("Erneut versuchen"));
    m_retryButton->setObjectName(QStringLiteral("nameserversRetry"));
    m_retryButton->setCursor(Qt::PointingHandCursor);
    fp->addWidget(m_retryButton, 0, Qt::AlignHCenter);
    fp->addStretch();
    m_states->addWidget(m_failedPage);
    connect(m_retryButton, &QPushButton::clicked, this, [this] { _load(); });

    m_editPage = new QWidget;
    auto *ep = new QVBoxLayout(m_editPage);
    ep->setContentsMargins(0, 0, 0, 0);
    ep->setSpacing(0);
    m_rows = new QVBoxLayout;
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(16);
    ep->addLayout(m_rows);
    ep->addSpacing(16);
    m_addButton = new QPushButton(QStringLiteral("Nameserver hinzufügen"));
    m_addButton->setObjectName(QStringLiteral("nameserverAdd"));
    m_addButton->setProperty("kind", "outlined");
    m_addButton->setIcon(icons::icon(QStringLiteral("add"), theme::kAccent, 18));
    m_addButton->setCursor(Qt::PointingHandCursor);
    ep->addWidget(m_addButton);
    ep->addSpacing(24);
    m_saveButton = new ui::BusyButton(QStringLiteral("Speichern"));
    m_saveButton->setObjectName(QStringLiteral("nameserverSave"));
    ep->addWidget(m_saveButton);
    ep->addStretch(1);
    m_states->addWidget(m_editPage);
    connect(m_addButton, &QPushButton::clicked, this, [this] {
        _addRow();
        _controllers.last()->setFocus();
    });
    connect(m_saveButton, &QPushButton::clicked, this, [this] { _save(); });

    rebuild();
    _load();
}

QCoro::Task<void> DomainNameserversScreen::_load()
{
    QPointer<DomainNameserversScreen> self(this);
    m_loading = true;
    m_error = false;
    rebuild();
    QPointer<Tavrel> t(tavrel);
    const QString id = t ? t->productId.value() : QString();
    // Awaited apart: GCC miscompiles co_await inside a conditional expression.
    std::optional<api::Json> list;
    if (t)
        list = co_await t->getDomainNameservers(id);
    if (!self)
        co_return;
    qDeleteAll(_controllers);
    _controllers.clear();
    if (!list) {
        m_error = true;
        m_loading = false;
        rebuild();
        co_return;
    }
    for (const api::Json &entry : *list) {
        ui::InputField *input = newInput();
        input->setText(api::textOf(entry));
        _controllers << input;
    }
    if (_controllers.isEmpty())
        _controllers << newInput();
    m_kept = rowTexts();
    m_loading = false;
    rebuild();
}

QStringList DomainNameserversScreen::rowTexts() const
{
    QStringList texts;
    for (const ui::InputField *input : _controllers)
        texts << input->text();
    return texts;
}

bool DomainNameserversScreen::hasUnsavedInput() const
{
    return !m_loading && !m_error && rowTexts() != m_kept;
}

ui::InputField *DomainNameserversScreen::newInput()
{
    auto *input = new ui::InputField;
    // Enter saves, as the button does.
    connect(input, &QLineEdit::returnPressed, this, [this] {
        if (m_saveButton->isEnabled())
            m_saveButton->click();
    });
    return input;
}

void DomainNameserversScreen::_addRow()
{
    _controllers << newInput();
    rebuild();
}

void DomainNameserversScreen::_removeRow(int index)
{
    if (index < 0 || index >= _controllers.size())
        return;
    delete _controllers.takeAt(index);
    rebuild();
    // Keyboard users go on in the row that took its place.
    if (!_controllers.isEmpty())
        _controllers.at(qMin(index, int(_controllers.size()) - 1))->setFocus();
}

QCoro::Task<void> DomainNameserversScreen::_save()
{
    QPointer<DomainNameserversScreen> self(this);
    const QStringList typed = rowTexts();
    QStringList names;
    for (ui::InputField *input : std::as_const(_controllers)) {
        const QString name = input->text().trimmed();
        if (!name.isEmpty())
            names << name;
    }
    m_saving = true;
    rebuild();
    QPointer<Tavrel> t(tavrel);
    const QString id = t ? t->productId.value() : QString();
    bool ok = false;
    if (t)
        ok = co_await t->updateDomainNameservers(id, names);
    if (!self)
        co_return;
    m_saving = false;
    rebuild();
    if (!ok) {
        showError(t ? t->lastError : std::nullopt, QStringLiteral("Nameserver konnten nicht gespeichert werden."));
        co_return;
    }
    // The rows stay as typed, blank ones too.
    m_kept = typed;
    if (isOpen())
        ui::showAlert({.type = ui::AlertType::Success,
                       .title = QStringLiteral("Gespeichert"),
                       .text = QStringLiteral("Die Nameserver wurden aktualisiert.")});
}

void DomainNameserversScreen::rebuild()
{
    if (m_loading) {
        m_states->setCurrentWidget(m_loadingPage);
        return;
    }
    if (m_error) {
        m_states->setCurrentWidget(m_failedPage);
        return;
    }
    rebuildRows();
    m_addButton->setEnabled(!m_saving);
    m_saveButton->setBusy(m_saving);
    m_states->setCurrentWidget(m_editPage);
}

void DomainNameserversScreen::rebuildRows()
{
    // The inputs outlive their rows: the row widgets are made anew around them.
    for (ui::InputField *input : std::as_const(_controllers))
        input->setParent(nullptr);
    // Later: a remove button may be the one whose click got us here.
    while (QLayoutItem *item = m_rows->takeAt(0)) {
        if (QWidget *w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    m_removeButtons.clear();
    const bool removable = _controllers.size() >= 2;
    for (int i = 0; i < _controllers.size(); ++i) {
        ui::InputField *input = _controllers.at(i);
        input->setLabel(QStringLiteral("Nameserver ") + QString::number(i + 1));
        input->setHint(QStringLiteral("ns%1.example.com").arg(i + 1));
        input->setObjectName(QStringLiteral("nameserverInput"));
        auto *row = new QWidget;
        row->setObjectName(QStringLiteral("nameserverRow"));
        auto *h = new QHBoxLayout(row);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(8);
        h->addWidget(input, 1);
        auto *remove = new QToolButton;
        remove->setObjectName(QStringLiteral("nameserverRemove"));
        remove->setIcon(icons::icon(QStringLiteral("remove_circle_outline"),
                                    removable ? theme::kRed : theme::white(0.24), 22));
        remove->setIconSize(QSize(22, 22));
        remove->setAutoRaise(true);
        remove->setCursor(Qt::PointingHandCursor);
        remove->setToolTip(QStringLiteral("Nameserver entfernen"));
        remove->setAccessibleName(QStringLiteral("Nameserver ") + QString::number(i + 1) + QStringLiteral(" entfernen"));
        // The focus colours a see-through border, so the ring takes no room.
        remove->setStyleSheet(QStringLiteral("QToolButton { border: 2px solid transparent; border-radius: 18px;"
                                             " padding: 4px; }"
                                             "QToolButton:hover { background: %1; }"
                                             "QToolButton:focus { border-color: %2; }")
                                  .arg(theme::css(theme::white(0.06)), theme::css(theme::kAccent)));
        remove->setEnabled(removable && !m_saving);
        connect(remove, &QToolButton::clicked, this, [this, input] { _removeRow(int(_controllers.indexOf(input))); });
        h->addWidget(remove, 0, Qt::AlignVCenter);
        m_removeButtons << remove;
        m_rows->addWidget(row);
        input->show();
    }
    // Made anew, the rows would be the last Tab stops, after the buttons
    // below them. They follow the retry button, which stands in their place
    // when the load failed, and "add" and "save" follow them.
    QWidget *previous = m_retryButton;
    const auto follow = [&previous](QWidget *stop) {
        QWidget::setTabOrder(previous, stop);
        previous = stop;
    };
    for (int i = 0; i < _controllers.size(); ++i) {
        follow(_controllers.at(i));
        follow(m_removeButtons.at(i));
    }
    follow(m_addButton);
    follow(m_saveButton);
}
