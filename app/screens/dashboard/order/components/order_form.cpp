/*
 * The base widget of the order forms: a title bar over a stack of three pages, which are a loading
 * spinner, an unavailable text and a scrolling form column, with the stack index equal to State.
 * Subclasses fill the column through content(), addHeading and addOrderButton, switch pages with
 * the show methods, and implement submit. A button press calls submit unless setSubmitting has
 * marked an order as running. _applyOrderResult turns the outcome into alerts and, after each
 * wait, checks that the form still exists and is open.
 */
#include "screens/dashboard/order/components/order_form.h"

#include "main.h"
#include "screens/dashboard/components/duplicate_order_alert.h"
#include "screens/dashboard/components/email_verification_alert.h"
#include "tavrel.h"
#include "theme/app_theme.h"
#include "ui/error_text.h"
#include "ui/flat_app_bar.h"
#include "ui/max_content_width.h"
#include "ui/navigator.h"
#include "ui/page.h"
#include "ui/spinner.h"
#include "ui/unsaved_input.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "ui/overlays.h"

const QString OrderForm::kConsentMissing =
    QStringLiteral("Bitte bestätige, dass wir sofort mit der Leistung beginnen sollen.");
const QString OrderForm::kFillAll = QStringLiteral("Bitte fülle alle Felder aus.");

namespace {

QWidget *centred(QWidget *child)
{
    auto *box = new QWidget;
    auto *v = new QVBoxLayout(box);
    // The stretches above and below centre the child vertically; AlignHCenter keeps it at its own
    // width.
    v->setContentsMargins(24, 24, 24, 24);
    v->addStretch(1);
    v->addWidget(child, 0, Qt::AlignHCenter);
    v->addStretch(1);
    return box;
}

// A wrapped text in the middle: it takes the column's width (at most 480),
// so that it gets the height its lines need at that width.
QWidget *centredText(QLabel *text)
{
    auto *box = new QWidget;
    auto *v = new QVBoxLayout(box);
    v->setContentsMargins(24, 24, 24, 24);
    v->addStretch(1);
    v->addWidget(new ui::MaxContentWidth(text, theme::kFormColumn));
    v->addStretch(1);
    return box;
}

} // namespace

OrderForm::OrderForm(const QString &title, QWidget *parent) : QWidget(parent)
{
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    // Back leaves the order screen the form is shown in.
    m_titleBar = new ui::FlatAppBar(title, [this] {
        if (ui::Page *page = ui::Page::of(this))
            page->goBack();
    });
    v->addWidget(m_titleBar);

    // The three pages are added in the order of State (loading 0, unavailable 1, form 2), so
    // state() and the show methods can cast between index and enum; reordering the adds breaks
    // that.
    m_stack = new QStackedWidget;
    v->addWidget(m_stack, 1);

    auto *spinner = new ui::Spinner;
    spinner->setObjectName(QStringLiteral("orderLoading"));
    m_stack->addWidget(centred(spinner));

    m_unavailable = new QLabel;
    m_unavailable->setObjectName(QStringLiteral("orderUnavailable"));
    m_unavailable->setWordWrap(true);
    m_unavailable->setAlignment(Qt::AlignCenter);
    m_stack->addWidget(centredText(m_unavailable));

    auto *column = new QWidget;
    column->setObjectName(QStringLiteral("orderColumn"));
    m_column = new QVBoxLayout(column);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
    auto *inner = new QWidget;
    inner->setObjectName(QStringLiteral("pageContent"));
    auto *innerLayout = new QVBoxLayout(inner);
    innerLayout->setContentsMargins(24, 8, 24, 32);
    // The column is capped at kFormColumn inside the padded content, and the stretch below keeps a
    // short form at the top.
    innerLayout->addWidget(new ui::MaxContentWidth(column, theme::kFormColumn));
    innerLayout->addStretch(1);
    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("orderScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    // The content takes the viewport's width and the horizontal bar is off, so the form scrolls
    // only vertically.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(inner);
    m_stack->addWidget(scroll);

    // A new form starts on the spinner until a subclass has its data and calls showForm or
    // showUnavailable.
    showLoading();
}

bool OrderForm::isFormOpen() const
{
    const ui::Navigator &nav = ui::Navigator::instance();
    const QWidget *screen = nav.screenOf(this);
    // A form not yet inside any screen counts as not open.
    return screen && nav.isOpen(screen);
}

OrderForm::State OrderForm::state() const { return State(m_stack->currentIndex()); }

void OrderForm::showLoading() { m_stack->setCurrentIndex(int(State::loading)); }

void OrderForm::showUnavailable(const QString &text)
{
    m_unavailable->setText(text);
    m_stack->setCurrentIndex(int(State::unavailable));
}

void OrderForm::showForm() { m_stack->setCurrentIndex(int(State::form)); }

QLabel *OrderForm::addHeading(const QString &text, int spaceAbove)
{
    // The first item of the column gets no gap above it, whatever spaceAbove is; zero or a
    // negative value also adds none.
    if (spaceAbove > 0 && m_column->count() > 0)
        m_column->addSpacing(spaceAbove);
    auto *label = new QLabel(text);
    label->setProperty("textStyle", QStringLiteral("titleMedium"));
    label->setFont(AppTheme::textTheme().titleMedium);
    m_column->addWidget(label);
    // A fixed gap of 10 separates each heading from the fields below it.
    m_column->addSpacing(10);
    return label;
}

void OrderForm::addOrderButton()
{
    m_column->addSpacing(24);
    m_orderButton = new QPushButton(QStringLiteral("Jetzt bestellen"));
    m_orderButton->setObjectName(QStringLiteral("orderButton"));
    m_orderButton->setMinimumHeight(52);
    m_orderButton->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_column->addWidget(m_orderButton);
    connect(m_orderButton, &QPushButton::clicked, this, [this] {
        // Pressed while a previous order is still being handled: nothing.
        if (!m_submitting)
            submit();
    });
}

void OrderForm::setSubmitting(bool submitting)
{
    m_submitting = submitting;
    // Before addOrderButton runs there is no button, and only the flag changes.
    if (m_orderButton)
        m_orderButton->setEnabled(!submitting);
}


void OrderForm::_showError(const QString &text)
{
    // A form that was left or replaced shows no error.
    if (!isFormOpen())
        return;
    ui::AlertOptions o;
    o.type = ui::AlertType::Error;
    o.title = QStringLiteral("Fehler");
    o.text = text;
    ui::showAlert(o);
}

QCoro::Task<void> OrderForm::_applyOrderResult(bool ordered, QString fallback, QString successText)
{
    // The form and the controller are held by QPointer because each co_await may outlast them;
    // both are checked again before use after a wait.
    QPointer<OrderForm> self(this);
    QPointer<Tavrel> t(::tavrel);
    const QPointer<QWidget> context(this);
    if (!ordered) {
        // A duplicate order is checked before an unverified e-mail, and both before the generic
        // error, so each failure takes exactly one of the three paths.
        if (t && t->duplicateOrder) {
            co_await showDuplicateOrderAlert(context);
            co_return;
        }
        if (t && t->emailUnverified) {
            const QString message =
                ui::errorText(t->orderError, QStringLiteral("Bitte bestätige zuerst deine E-Mail-Adresse."));
            co_await showEmailVerificationRequiredAlert(context, message);
            co_return;
        }
        // Without a controller std::nullopt is passed, which leaves errorText only the fallback.
        _showError(ui::errorText(t ? t->orderError : std::nullopt, fallback));
        co_return;
    }
    // Placed: what the form holds is sent, though it shows until "Okay".
    ui::markInputSent(this);
    // So the list already holds the new product when the customer gets back.
    if (t)
        co_await t->getProducts();
    // The product reload may outlast the form, so it is checked again; a form that is gone or
    // closed shows no success alert.
    if (!self || !self->isFormOpen())
        co_return;
    ui::AlertOptions o;
    o.type = ui::AlertType::Success;
    o.title = QStringLiteral("Bestellt");
    o.text = successText;
    o.confirmText = QStringLiteral("Okay");
    // Its "Okay" closes the alert and leaves the order screen through ui::closeAndGoBack.
    o.onConfirmWithHandle = ui::closeAndGoBack();
    const ui::Dialog dialog = ui::showAlert(o);
    // When showAlert returns no dialog, the task ends without waiting.
    if (dialog)
        co_await dialog->closed();
}
