/*
 * Edits the current product's nameserver list as a column of input rows inside an object view,
 * which shows loading, a failure with a retry button, or the rows. _load fetches the list, makes
 * one input per entry (at least one, even for an empty list) and records their texts in m_kept,
 * which hasUnsavedInput compares with the current rows. Adding and removing change _controllers
 * and call rebuild, which wraps the surviving inputs in new row widgets and resets the Tab order.
 * _save sends the trimmed, non-blank names, and m_saving disables add and remove while the write
 * runs.
 */
#include "screens/dashboard/domain/domain_nameservers_screen.h"

#include "api/reply.h"
#include "main.h"
#include "screens/screen_cycle.h"
#include "tavrel.h"
#include "theme/app_theme.h"
#include "theme/icons.h"
#include "ui/input_field.h"
#include "ui/object_view.h"
#include "ui/spinner.h"
#include "ui/overlays.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

DomainNameserversScreen::DomainNameserversScreen(QWidget *parent)
    : ui::Page(Options{.title = QStringLiteral("Nameserver"), .margins = QMargins(16, 16, 16, 16)}, parent)
{
    setObjectName(QStringLiteral("domainNameserversScreen"));
    // The edit page holds the rows, add and save, and becomes the content of the object view made
    // below.
    m_editPage = new QWidget;
    auto *ep = new QVBoxLayout(m_editPage);
    ep->setContentsMargins(0, 0, 0, 0);
    ep->setSpacing(0);
    // m_rows holds only the row widgets, because rebuildRows empties and refills it; the add and
    // save buttons sit outside it in ep and are never taken out.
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
    m_view = new ui::ObjectView(m_editPage, QStringLiteral("Nameserver konnten nicht geladen werden."));
    m_view->messageLabel()->setObjectName(QStringLiteral("nameserversFailed"));
    // The view's own retry button is kept because rebuildRows starts the rows' Tab chain after it.
    m_retryButton = m_view->retryButton();
    m_retryButton->setObjectName(QStringLiteral("nameserversRetry"));
    content()->addWidget(m_view, 1);
    connect(m_view, &ui::ObjectView::retryRequested, this, [this] { _load(); });
    connect(m_addButton, &QPushButton::clicked, this, [this] {
        _addRow();
        // _addRow appends to _controllers, so last() is the new, empty input, and the keyboard
        // focus moves into it.
        _controllers.last()->setFocus();
    });
    connect(m_saveButton, &QPushButton::clicked, this, [this] { _save(); });
    // The load starts from the constructor, and its task is not awaited here.
    _load();
}

QCoro::Task<void> DomainNameserversScreen::_load()
{
    // The first lambda makes the request for the current product; the second turns the returned
    // list into inputs.
    auto loading = screens::loadObject(
        this, m_view, [](Tavrel &t) { return t.getDomainNameservers(t.productId.value()); },
        [this](const api::Json &list) {
            // The old inputs are deleted before the new ones are made, so a repeated load, such as
            // a retry, does not add to old rows.
            qDeleteAll(_controllers);
            _controllers.clear();
            for (const api::Json &entry : list) {
                ui::InputField *input = newInput();
                input->setText(api::textOf(entry));
                _controllers << input;
            }
            // An empty list still gets one blank row to type into.
            if (_controllers.isEmpty())
                _controllers << newInput();
            // m_kept is taken after the rows are filled, so freshly loaded rows count as saved;
            // for an empty list it holds one empty string.
            m_kept = rowTexts();
            rebuild();
        });
    co_await loading;
}

bool DomainNameserversScreen::isLoading() const
{
    return m_view->isLoading();
}

bool DomainNameserversScreen::hasFailed() const
{
    return m_view->hasFailed();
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
    // Outside the content state nothing counts as unsaved. Whole lists are compared, so order
    // matters and an added blank row already counts: kept ["a"] against rows ["a", ""] is unsaved.
    return m_view->state() == ui::ObjectView::State::Content && rowTexts() != m_kept;
}

ui::InputField *DomainNameserversScreen::newInput()
{
    // Every input, loaded or added, is made here, so each one gets the Enter handler.
    auto *input = new ui::InputField;
    // Enter saves, as the button does.
    connect(input, &QLineEdit::returnPressed, this, [this] {
        // Enter clicks the save button only when it is enabled, so it takes the same route as a
        // mouse click.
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
    // An out-of-range index is ignored, including -1 from indexOf for an input that is no longer
    // listed.
    if (index < 0 || index >= _controllers.size())
        return;
    // takeAt removes the input from the list before it is deleted, so rebuild no longer sees it.
    delete _controllers.takeAt(index);
    rebuild();
    // Keyboard users go on in the row that took its place.
    if (!_controllers.isEmpty())
        _controllers.at(qMin(index, int(_controllers.size()) - 1))->setFocus();
}

QCoro::Task<void> DomainNameserversScreen::_save()
{
    // typed keeps every row, blank ones included, and becomes m_kept after a successful save;
    // names is what the server receives.
    const QStringList typed = rowTexts();
    QStringList names;
    for (ui::InputField *input : std::as_const(_controllers)) {
        // Rows "ns1.x ", "" and " ns2.x" are sent as ["ns1.x", "ns2.x"].
        const QString name = input->text().trimmed();
        if (!name.isEmpty())
            names << name;
    }
    // The busy callback stores the flag and rebuilds, which disables add and every remove button
    // while it is on.
    auto savedTask = screens::write(
        this, busy([this](bool on) {
            m_saving = on;
            rebuild();
        }),
        [names](Tavrel &t) { return t.updateDomainNameservers(t.productId.value(), names); },
        QStringLiteral("Nameserver konnten nicht gespeichert werden."));
    const auto saved = co_await savedTask;
    if (!saved.ok())
        co_return;
    // The rows stay as typed, blank ones too.
    m_kept = typed;
    ui::showAlert({.type = ui::AlertType::Success,
                   .title = QStringLiteral("Gespeichert"),
                   .text = QStringLiteral("Die Nameserver wurden aktualisiert.")});
}

// Rows and buttons are redrawn together from _controllers and m_saving.
void DomainNameserversScreen::rebuild()
{
    rebuildRows();
    m_addButton->setEnabled(!m_saving);
    m_saveButton->setBusy(m_saving);
}

void DomainNameserversScreen::rebuildRows()
{
    // The inputs outlive their rows: the row widgets are made anew around them.
    for (ui::InputField *input : std::as_const(_controllers))
        input->setParent(nullptr);
    // Later: a remove button may be the one whose click got us here.
    while (QLayoutItem *item = m_rows->takeAt(0)) {
        if (QWidget *w = item->widget()) {
            // hide takes the old row off the screen now, since the deletion waits for the event
            // loop.
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    // The old buttons went with their rows; the list is refilled in row order, so index i matches
    // _controllers[i].
    m_removeButtons.clear();
    // With a single row, its remove button is greyed and disabled, so removing rows never leaves
    // zero.
    const bool removable = _controllers.size() >= 2;
    for (int i = 0; i < _controllers.size(); ++i) {
        ui::InputField *input = _controllers.at(i);
        // Labels and hints are set again on each pass, so the numbers close up: removing row 2 of
        // 3 turns the old third row into "Nameserver 2".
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
        // The lambda holds the input, not i, so the index is looked up at click time.
        connect(remove, &QToolButton::clicked, this, [this, input] { _removeRow(int(_controllers.indexOf(input))); });
        h->addWidget(remove, 0, Qt::AlignVCenter);
        m_removeButtons << remove;
        m_rows->addWidget(row);
        // setParent(nullptr) hid the input; now that the row layout has reparented it, it has to
        // be shown again.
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
    // Each row adds its input and then its remove button; two rows give retry, input 1, remove 1,
    // input 2, remove 2, add, save.
    for (int i = 0; i < _controllers.size(); ++i) {
        follow(_controllers.at(i));
        follow(m_removeButtons.at(i));
    }
    follow(m_addButton);
    follow(m_saveButton);
}
