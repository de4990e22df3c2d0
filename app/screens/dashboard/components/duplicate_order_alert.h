#pragma once
// The notice of an order the backend refused as a duplicate.

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

// Reloads the product list, then (while the order screen is still open)
// shows "Bereits unterwegs"; its "Okay" closes the alert and the order
// screen. Completes when the alert has closed.
QCoro::Task<void> showDuplicateOrderAlert(QPointer<QWidget> context);
