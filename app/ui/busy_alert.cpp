/*
 * Swaps an open alert's confirm button for a BusyButton and, while busy, disables the alert's
 * other buttons. attach finds the plain button by object name, copies its look into the
 * BusyButton, hides the plain one and forwards clicks to it. The helper is parented to the alert
 * layer, so it lives as long as that layer. It also filters the layer's events, and while busy and
 * held open it swallows presses and Escape.
 */
#include "ui/busy_alert.h"

#include "ui/spinner.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLayout>
#include <QPushButton>

namespace ui {

BusyAlert::BusyAlert(QWidget *layer, BusyButton *confirm, bool holdOpen)
    : QObject(layer), m_confirm(confirm), m_holdOpen(holdOpen)
{
    layer->installEventFilter(this);
}

QPointer<BusyAlert> BusyAlert::attach(const Dialog &dialog, const QColor &keepBackground, bool holdOpen)
{
    // No dialog, or one that is closed, yields no layer; every later lookup then stays null and
    // attach returns null.
    QWidget *layer = dialog && dialog->isOpen() ? dialog->widget() : nullptr;
    auto *plain = layer ? layer->findChild<QPushButton *>(QStringLiteral("alertConfirm")) : nullptr;
    QWidget *box = plain ? plain->parentWidget() : nullptr;
    if (!box || !box->layout())
        return nullptr;
    // A second attach on the same layer returns the helper already there instead of swapping the
    // button again.
    if (auto *existing = layer->findChild<BusyAlert *>())
        return existing;

    auto *confirm = new BusyButton(plain->text());
    confirm->setObjectName(plain->objectName());
    QString sheet = plain->styleSheet();
    if (keepBackground.isValid())
        sheet += QStringLiteral(" QPushButton:disabled { background: %1; }").arg(keepBackground.name(QColor::HexArgb));
    confirm->setStyleSheet(sheet);
    confirm->setProperty("tone", plain->property("tone"));
    confirm->setSizePolicy(plain->sizePolicy());
    confirm->setCursor(plain->cursor());
    confirm->setAutoDefault(false);
    // replaceWidget returns the layout item that held the plain button; deleting it frees only
    // that item, and the button stays a child of the box.
    delete box->layout()->replaceWidget(plain, confirm);
    // The plain button keeps carrying the alert's action (Enter on the box
    // runs it too); the visible one only forwards its clicks.
    plain->setObjectName(QStringLiteral("alertConfirmPlain"));
    plain->hide();
    QObject::connect(confirm, &QPushButton::clicked, plain, &QPushButton::click);
    if (plain->hasFocus())
        confirm->setFocus(Qt::OtherFocusReason);
    return new BusyAlert(layer, confirm, holdOpen);
}

void BusyAlert::setBusy(bool busy)
{
    if (!m_confirm)
        return;
    m_confirm->setBusy(busy);
    auto *layer = qobject_cast<QWidget *>(parent());
    if (!layer)
        return;
    for (auto *button : layer->findChildren<QPushButton *>()) {
        if (button == m_confirm || button->objectName() == QLatin1String("alertConfirmPlain"))
            continue;
        button->setEnabled(!busy);
        // A colour of its own would make a disabled button look active.
        const QString keep = button->property("busyAlertSheet").toString();
        if (busy) {
            // The button's sheet from before the grey text is kept in a dynamic property and put
            // back when busy ends; a button with no kept sheet is left as it is.
            button->setProperty("busyAlertSheet", button->styleSheet());
            button->setStyleSheet(button->styleSheet()
                                  + QStringLiteral(" QPushButton:disabled { color: rgba(255, 255, 255, 97); }"));
        } else if (button->property("busyAlertSheet").isValid()) {
            button->setStyleSheet(keep);
            button->setProperty("busyAlertSheet", QVariant());
        }
    }
}

bool BusyAlert::isBusy() const
{
    return m_confirm && m_confirm->isBusy();
}

bool BusyAlert::eventFilter(QObject *watched, QEvent *event)
{
    if (m_holdOpen && watched == parent() && isBusy()) {
        // The action runs: no tap beside and no Escape closes the alert.
        if (event->type() == QEvent::MouseButtonPress)
            return true;
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape)
            return true;
    }
    // Events that are not swallowed reach the layer unchanged.
    return QObject::eventFilter(watched, event);
}

} // namespace ui
