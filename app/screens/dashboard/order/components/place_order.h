#pragma once
// OrderForm::placeOrder, for the order forms' own files only: it brings the
// controller and the shared cycle with it.

#include "screens/dashboard/order/components/order_form.h"
#include "screens/screen_cycle.h"

#include <type_traits>

template<typename Call, typename SuccessText>
QCoro::Task<void> OrderForm::placeOrder(Call call, QString fallback, SuccessText successText)
{
    auto submitting = screens::busy(this, [this](bool on) { setSubmitting(on); });
    const screens::Owner owner(this, [this] { return isFormOpen(); });
    QPointer<Tavrel> t(::tavrel);
    typename std::invoke_result_t<Call &, Tavrel &>::value_type result;
    if (t)
        result = co_await call(*t);
    if (!owner.isOpen())
        co_return;
    const QString success = successText(result);
    co_await _applyOrderResult(result.has_value(), fallback, success);
}
