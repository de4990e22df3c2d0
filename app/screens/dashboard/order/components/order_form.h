#pragma once
// What the three order forms share: their title bar, the states loading /
// unavailable / form, the order button and what happens after an order.

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

class QLabel;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

namespace ui {
class FlatAppBar;
class Spinner;
} // namespace ui

class OrderForm : public QWidget {
    Q_OBJECT
public:
    OrderForm(const QString &title, QWidget *parent = nullptr);

    ui::FlatAppBar *titleBar() const { return m_titleBar; }
    // The form's column (at most 480 wide, scrolling).
    QVBoxLayout *content() const { return m_column; }
    QPushButton *orderButton() const { return m_orderButton; }
    bool isSubmitting() const { return m_submitting; }

    // Shown inside an order screen that is in the stack (not replaced by
    // another tab, not closed).
    bool isFormOpen() const;

    enum class State { loading, unavailable, form };
    State state() const;
    QLabel *unavailableLabel() const { return m_unavailable; }

    static const QString kConsentMissing;
    static const QString kFillAll;

protected:
    void showLoading();
    void showUnavailable(const QString &text);
    void showForm();

    // A heading of the form, with the gap above it.
    QLabel *addHeading(const QString &text, int spaceAbove = 20);
    // "Jetzt bestellen" at the end of the column; it only greys out.
    void addOrderButton();
    void setSubmitting(bool submitting);

    // The error alert "Fehler", only while the form is open.
    void _showError(const QString &text);
    // After an order: the duplicate, e-mail or error alert when nothing came
    // back; else the product list reload and the success alert whose
    // "Okay" closes the order screen. Completes once the alert has closed
    // (the error alert: once shown).
    QCoro::Task<void> _applyOrderResult(bool ordered, QString fallback, QString successText);
    // An order: call(Tavrel &) gives the controller's task of an optional;
    // successText(result) the success alert's text. The order button greys
    // on the press and stays grey until the outcome is on screen, so no
    // second order slips in; nothing happens once the form is no longer open.
    // A lambda with captures is handed in: make the task in one statement
    // and await it in the next (GCC 12, see screens/screen_cycle.h).
    // Defined in place_order.h.
    template<typename Call, typename SuccessText>
    QCoro::Task<void> placeOrder(Call call, QString fallback, SuccessText successText);

    virtual void submit() = 0;

private:
    ui::FlatAppBar *m_titleBar;
    QStackedWidget *m_stack;
    QLabel *m_unavailable;
    QVBoxLayout *m_column;
    QPushButton *m_orderButton = nullptr;
    bool m_submitting = false;
};
