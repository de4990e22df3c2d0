/*
 * Builds the app's modal dialogs and transient messages over the overlay parent. Every modal goes
 * through openModal(), which puts the content in a dimming ModalLayer and registers a DialogHandle
 * in a static registry until close() takes it out. close() hides and deletes the layer and emits
 * finished, which closed() awaits. Alerts, plain dialogs, text prompts and loading dialogs differ
 * only in the box they build and the callbacks wired to its buttons. Toasts, top toasts and
 * snackbars are self-deleting FloatingMessages, one of each kind at a time, kept in a separate
 * list so each new modal raises them back above itself.
 */
#include "ui/overlays.h"

#include "theme/app_theme.h"
#include "theme/icons.h"
#include "ui/clock.h"
#include "ui/input_field.h"
#include "ui/view_root.h"
#include "ui/overlay_host.h"
#include "ui/plain_text.h"
#include "ui/spinner.h"

#include <QApplication>
#include <QCoroSignal>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QSequentialAnimationGroup>
#include <QTimer>
#include <QVBoxLayout>

#include <utility>

namespace ui {

namespace detail {

namespace {

// Holds the owning shared pointers of all open dialogs, in opening order; an entry leaves only
// through DialogHandle::close().
QList<Dialog> &registry()
{
    static QList<Dialog> dialogs;
    return dialogs;
}

// Guarded pointers, so a message that deleted itself reads as null and can be dropped.
QList<QPointer<QWidget>> &floatingWidgets()
{
    static QList<QPointer<QWidget>> widgets;
    return widgets;
}

} // namespace

int dialogWidth(QWidget *parent, int preferred)
{
    // Leaves 24 pixels on each side of the parent and never goes below 200. A 360-wide parent with
    // preferred 400 gives min(400, 312) = 312; a 200-wide parent gives 200. Without a parent the
    // result is preferred, but at least 200.
    return qMax(200, qMin(preferred, (parent ? parent->width() : preferred + 48) - 48));
}

ModalLayer::ModalLayer(QWidget *parent, Placement placement, bool dismissible)
    : QWidget(parent), m_placement(placement), m_dismissible(dismissible)
{
    setObjectName(QStringLiteral("modalLayer"));
    // Without a system background only paintEvent draws here, so what lies behind the translucent
    // dim shows through.
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::StrongFocus);
    setGeometry(parent->rect());
    // The layer watches its parent's resizes in eventFilter so it keeps covering the whole parent.
    parent->installEventFilter(this);
    // Remembered before the dialog takes the focus, so hideEvent can hand it back.
    m_previousFocus = QApplication::focusWidget();
}

void ModalLayer::setContent(QWidget *content, int maxWidth)
{
    m_content = content;
    m_maxWidth = maxWidth;
    // The layer becomes the content's parent, so the content is deleted with the layer.
    content->setParent(this);
    relayout();
}

void ModalLayer::relayout()
{
    if (!m_content)
        return;
    // A centred box keeps 24 pixels each side, a bottom sheet none. For an 800x600 layer and
    // maxWidth 400, w = min(400, 752) = 400, and the centred box starts at x = 200.
    const int margin = m_placement == Placement::Center ? 24 : 0;
    const int w = qMax(200, qMin(m_maxWidth, width() - 2 * margin));
    int h = m_content->hasHeightForWidth() ? m_content->heightForWidth(w) : -1;
    // The widget gives no height for this width: the layout is activated first so its answer is
    // current, and the size hint is the last fallback.
    if (h < 0) {
        if (m_content->layout())
            m_content->layout()->activate();
        h = m_content->layout() && m_content->layout()->hasHeightForWidth()
                ? m_content->layout()->totalHeightForWidth(w)
                : m_content->sizeHint().height();
    }
    // The box never grows past the layer height less 48 pixels when centred, or less 24 at the
    // bottom; taller content is squeezed to fit.
    h = qMin(h, height() - (m_placement == Placement::Center ? 48 : 24));
    m_content->setFixedSize(w, qMax(h, 0));
    if (m_placement == Placement::Center)
        m_content->move((width() - w) / 2, (height() - m_content->height()) / 2);
    else
        m_content->move((width() - w) / 2, height() - m_content->height());
}

bool ModalLayer::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
        setGeometry(parentWidget()->rect());
        relayout();
    }
    if (watched == m_content && event->type() == QEvent::LayoutRequest)
        QTimer::singleShot(0, this, [this] { relayout(); });
    return QWidget::eventFilter(watched, event);
}

void ModalLayer::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), QColor(0, 0, 0, 138));
}

void ModalLayer::mousePressEvent(QMouseEvent *event)
{
    // Accepted in every case, so the press does not propagate to the parent under the dim.
    event->accept();
    if (!m_content || !m_content->geometry().contains(event->position().toPoint())) {
        // The tap gave this layer the focus; a dialog that stays open takes it
        // back, or Enter would no longer reach its box.
        if (!m_dismissible && m_content)
            m_content->setFocus(Qt::MouseFocusReason);
        // The layer only reports the tap; the handler connected in openModal decides from
        // isDismissible() whether the dialog closes.
        emit tappedOutside();
    }
}

void ModalLayer::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        // Escape is consumed even when the dialog is not dismissible.
        emit escapePressed();
        return;
    }
    QWidget::keyPressEvent(event);
}

void ModalLayer::hideEvent(QHideEvent *)
{
    // Give the focus back to where it was when the dialog opened.
    if (m_previousFocus && m_previousFocus->isVisible() && m_previousFocus->window() == window())
        m_previousFocus->setFocus(Qt::OtherFocusReason);
}

namespace {
QWidget *focusTarget(QWidget *w)
{
    // Follows the proxy chain to the widget that really takes the focus.
    while (w && w->focusProxy())
        w = w->focusProxy();
    return w;
}
} // namespace

bool ModalLayer::focusNextPrevChild(bool next)
{
    QWidget *start = QApplication::focusWidget();
    // With no focus, or the focus outside the layer, the search starts at the content box.
    if (!start || !isAncestorOf(start))
        start = m_content ? m_content.data() : this;
    // A number box and its edit line are one stop (one is the other's focus
    // proxy): moving from one to the other is no move at all.
    const QWidget *current = focusTarget(start);
    QWidget *w = start;
    // Walks the focus chain in one direction until a fitting widget inside the layer turns up or
    // the walk returns to its start.
    do {
        w = next ? w->nextInFocusChain() : w->previousInFocusChain();
        // The box itself is no stop: its focus shows nowhere (Enter on it
        // still confirms an alert).
        if (w && w != this && w != m_content && isAncestorOf(w) && w->isVisible() && w->isEnabled()
            && (w->focusPolicy() & Qt::TabFocus) && focusTarget(w) != current) {
            w->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return true;
        }
    } while (w && w != start);
    // Returns true even when nothing matched, so Tab never hands the focus to a widget outside the
    // layer.
    return true;
}

void ModalLayer::mouseDoubleClickEvent(QMouseEvent *event)
{
    // The second press of a double click is no tap beside the dialog.
    event->accept();
}

Dialog openModal(QWidget *content, ModalLayer::Placement placement, bool dismissible, int maxWidth,
                 bool loading)
{
    QWidget *parent = overlayParent();
    // Without an overlay parent the content is deleted here, so callers hand over ownership either
    // way.
    if (!parent) {
        delete content;
        return nullptr;
    }
    auto *layer = new ModalLayer(parent, placement, dismissible);
    layer->setContent(content, maxWidth);
    // Lets the layer see the content's LayoutRequest events and resize the box to match.
    content->installEventFilter(layer);
    auto dialog = std::make_shared<DialogHandle>(layer, loading);
    // The registry holds one owning reference; the caller gets a second one.
    registry().append(dialog);
    DialogHandle *h = dialog.get();
    QObject::connect(layer, &ModalLayer::tappedOutside, h, [h, layer] {
        // Checked when the tap happens, so setDismissible() on an open layer takes effect.
        if (layer->isDismissible())
            h->close(DialogOutcome::Dismissed);
    });
    QObject::connect(layer, &ModalLayer::escapePressed, h, [h, layer] {
        if (layer->isDismissible())
            h->close(DialogOutcome::Dismissed);
    });
    // When the layer is destroyed by other means, such as its parent going away, the handle still
    // closes and emits finished.
    QObject::connect(layer, &QObject::destroyed, h, [h] { h->close(DialogOutcome::Closed); });
    layer->show();
    layer->raise();
    // The new layer lands on top of its siblings, so the floating messages are raised again above
    // it.
    raiseFloating();
    // Content that cannot take the focus leaves it on the layer, which still handles Escape and
    // keeps Tab inside.
    if (content->focusPolicy() != Qt::NoFocus)
        content->setFocus(Qt::PopupFocusReason);
    else
        layer->setFocus(Qt::PopupFocusReason);
    return dialog;
}

void raiseFloating()
{
    auto &list = floatingWidgets();
    // Drops messages that have already deleted themselves before raising the rest.
    list.removeAll(nullptr);
    for (const auto &w : list)
        w->raise();
}

} // namespace detail

// ---- DialogHandle -----------------------------------------------------------

DialogHandle::DialogHandle(QWidget *widget, bool loading) : m_widget(widget), m_loading(loading) {}

void DialogHandle::close(DialogOutcome outcome)
{
    // A second close returns here, including the one from the layer's destroyed signal after
    // deleteLater, so finished is emitted once.
    if (!m_open)
        return;
    m_open = false;
    m_outcome = outcome;
    // The registry's reference moves into keep, so this handle is not destroyed while finished is
    // emitted below, even if the registry held its last owner.
    Dialog keep;
    auto &reg = detail::registry();
    for (qsizetype i = 0; i < reg.size(); ++i) {
        if (reg.at(i).get() == this) {
            keep = reg.takeAt(i);
            break;
        }
    }
    if (m_widget) {
        m_widget->hide();
        // Deleted later rather than now, because close() runs from slots of widgets inside this
        // layer, such as the alert's buttons.
        m_widget->deleteLater();
    }
    emit finished(outcome);
    if (keep) {
        // Whoever awaits closed() resumes a loop turn later; keep the handle
        // alive until then even when nobody else holds it.
        QTimer::singleShot(0, qApp, [keep] { QTimer::singleShot(0, qApp, [keep] {}); });
    }
}

QCoro::Task<DialogOutcome> DialogHandle::closed()
{
    // Already closed: the stored outcome is returned at once, since finished will not be emitted
    // again.
    if (!m_open)
        co_return m_outcome;
    co_await qCoro(this, &DialogHandle::finished);
    co_return m_outcome;
}

// ---- Alerts -----------------------------------------------------------------

namespace {

struct Kind {
    QString icon;
    QColor color;
    const char *tone; // style selector of the confirm button, nullptr: accent
};

Kind kindOf(AlertType type)
{
    switch (type) {
    case AlertType::Error: return {QStringLiteral("error_outline"), theme::kRed, "danger"};
    case AlertType::Success: return {QStringLiteral("check_circle_outline"), theme::kGreen, "success"};
    case AlertType::Warning: return {QStringLiteral("warning_amber"), theme::kAmber, "warning"};
    case AlertType::Confirm: return {QStringLiteral("help_outline"), theme::kAccent, nullptr};
    // Info, and any value not listed, takes the neutral look after the switch.
    case AlertType::Info: break;
    }
    return {QStringLiteral("info_outline"), theme::kAccent, nullptr};
}

// The round badge at the top of an alert.
class KindBadge : public QWidget {
public:
    KindBadge(const Kind &kind, QWidget *parent = nullptr) : QWidget(parent), m_kind(kind)
    {
        setFixedSize(64, 64);
        setObjectName(QStringLiteral("alertIcon"));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        // A 64-pixel disc in the kind's colour at 15% opacity, with the 36-pixel icon painted in
        // the full colour.
        p.setBrush(theme::withOpacity(m_kind.color, 0.15));
        p.drawEllipse(rect());
        icons::paint(p, rect(), m_kind.icon, m_kind.color, 36);
    }

private:
    Kind m_kind;
};

class AlertBox : public QFrame {
public:
    // Set by showAlert; the confirm button and a released Enter both run it.
    std::function<void()> confirm;

    AlertBox()
    {
        setObjectName(QStringLiteral("alert"));
        setProperty("role", "alert");
        setFocusPolicy(Qt::StrongFocus);
    }

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        // A press only arms the box; confirm runs on the release. The release arrives through
        // keyReleaseEvent, or through the application-wide filter when a child takes it.
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            // Auto-repeated presses from a held key neither arm the box nor install the filter
            // again, but they are still swallowed.
            if (!event->isAutoRepeat()) {
                m_enterDown = true;
                // A text field in the alert keeps the release to itself.
                qApp->installEventFilter(this);
            }
            event->accept();
            return;
        }
        QFrame::keyPressEvent(event);
    }
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::KeyRelease) {
            auto *key = static_cast<QKeyEvent *>(event);
            auto *w = qobject_cast<QWidget *>(watched);
            // Only a release on a widget inside this alert counts, and it is swallowed so the
            // child does not act on it too.
            if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && !key->isAutoRepeat() && w
                && isAncestorOf(w)) {
                qApp->removeEventFilter(this);
                // The exchange clears the flag before confirm runs, so one press confirms at most
                // once.
                if (std::exchange(m_enterDown, false) && confirm)
                    confirm();
                return true;
            }
        }
        return QFrame::eventFilter(watched, event);
    }
    void keyReleaseEvent(QKeyEvent *event) override
    {
        if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && !event->isAutoRepeat()) {
            event->accept();
            // Only an Enter pressed inside the alert: the release of the key
            // that opened it must not close it at once.
            qApp->removeEventFilter(this);
            if (std::exchange(m_enterDown, false) && confirm)
                confirm();
            return;
        }
        QFrame::keyReleaseEvent(event);
    }
    void focusOutEvent(QFocusEvent *event) override
    {
        // Moving the focus to another widget inside the alert keeps it armed; leaving the alert
        // disarms it and drops the filter.
        if (!isAncestorOf(QApplication::focusWidget())) {
            m_enterDown = false;
            qApp->removeEventFilter(this);
        }
        QFrame::focusOutEvent(event);
    }

private:
    bool m_enterDown = false;
};

QString colouredButtonSheet(const QColor &c)
{
    // Hover shows the colour 12% lighter and pressed 12% darker, through QColor's lighter(112) and
    // darker(112).
    return QStringLiteral("QPushButton { background: %1; } QPushButton:hover { background: %2; }"
                          " QPushButton:pressed { background: %3; }")
        .arg(theme::css(c), theme::css(c.lighter(112)), theme::css(c.darker(112)));
}

QLabel *label(const QString &text, const QString &style, const QString &name)
{
    // Alerts carry the server's messages.
    auto *l = new QLabel(shownText(text));
    l->setObjectName(name);
    l->setProperty("textStyle", style);
    l->setWordWrap(true);
    l->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    // Plain text only, so markup in a server message is shown as written instead of rendered.
    l->setTextFormat(Qt::PlainText);
    return l;
}

} // namespace

Dialog showAlert(const AlertOptions &options)
{
    if (!hasView()) {
        // Without a view the caller's extra content would have no owner, so it is deleted.
        delete options.content;
        return nullptr;
    }
    const Kind kind = kindOf(options.type);
    auto *box = new AlertBox;
    auto *col = new QVBoxLayout(box);
    col->setContentsMargins(24, 28, 24, 24);
    col->setSpacing(0);

    auto *badge = new KindBadge(kind);
    col->addWidget(badge, 0, Qt::AlignHCenter);
    col->addSpacing(16);
    auto *title = label(options.title, QStringLiteral("titleLarge"), QStringLiteral("alertTitle"));
    col->addWidget(title);
    title->setVisible(!options.title.isEmpty());
    auto *text = label(options.text, QStringLiteral("bodyMedium"), QStringLiteral("alertText"));
    text->setStyleSheet(QStringLiteral("color: %1;").arg(theme::css(theme::white(0.72))));
    if (!options.text.isEmpty()) {
        col->addSpacing(8);
        col->addWidget(text);
    } else {
        text->hide();
        // An empty text stays out of the layout but is parented to the box, so it is deleted with
        // the box.
        text->setParent(box);
    }
    if (options.content) {
        col->addSpacing(16);
        col->addWidget(options.content);
    }
    col->addSpacing(24);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    QPushButton *cancel = nullptr;
    // Only a Confirm alert gets a cancel button; every other type shows the confirm button alone.
    if (options.type == AlertType::Confirm) {
        cancel = new QPushButton(options.cancelText.isEmpty() ? QStringLiteral("Cancel") : options.cancelText);
        cancel->setObjectName(QStringLiteral("alertCancel"));
        cancel->setProperty("kind", "outlined");
        const QColor cancelColor = options.cancelTextColor.isValid() ? options.cancelTextColor : theme::white(0.87);
        cancel->setStyleSheet(QStringLiteral("QPushButton { color: %1; }").arg(theme::css(cancelColor)));
        cancel->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        cancel->setCursor(Qt::PointingHandCursor);
        buttons->addWidget(cancel, 1);
    }
    auto *confirm = new QPushButton(options.confirmText.isEmpty() ? QStringLiteral("Okay") : options.confirmText);
    confirm->setObjectName(QStringLiteral("alertConfirm"));
    // An explicit confirm colour wins over the kind's tone property.
    if (options.confirmColor.isValid())
        confirm->setStyleSheet(colouredButtonSheet(options.confirmColor));
    else if (kind.tone)
        confirm->setProperty("tone", kind.tone);
    confirm->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    confirm->setCursor(Qt::PointingHandCursor);
    buttons->addWidget(confirm, 1);
    col->addLayout(buttons);

    QWidget *parent = overlayParent();
    Dialog dialog = detail::openModal(box, detail::ModalLayer::Placement::Center, options.dismissible,
                                      detail::dialogWidth(parent, 400));
    // openModal also fails without an overlay parent, and in that case it has already deleted the
    // box.
    if (!dialog)
        return nullptr;
    // The callbacks capture a weak pointer, so they neither keep the handle alive nor act on a
    // dialog that is gone or closed.
    std::weak_ptr<DialogHandle> weak = dialog;
    // Copied out of options, which is only a reference valid during this call.
    auto onConfirm = options.onConfirm;
    auto onConfirmWithHandle = options.onConfirmWithHandle;
    auto onCancel = options.onCancel;
    box->confirm = [weak, onConfirm, onConfirmWithHandle] {
        auto h = weak.lock();
        if (!h || !h->isOpen())
            return;
        // Precedence is onConfirmWithHandle, then onConfirm, then a plain close. With either
        // callback set, the alert stays open until that callback closes it.
        if (onConfirmWithHandle)
            onConfirmWithHandle(*h);
        else if (onConfirm)
            onConfirm();
        else
            h->close(DialogOutcome::Confirmed);
    };
    QObject::connect(confirm, &QPushButton::clicked, box, [box] { box->confirm(); });
    if (cancel) {
        QObject::connect(cancel, &QPushButton::clicked, box, [weak, onCancel] {
            auto h = weak.lock();
            if (!h || !h->isOpen())
                return;
            // The dialog is closed before onCancel runs, so onCancel already sees it closed.
            h->close(DialogOutcome::Cancelled);
            if (onCancel)
                onCancel();
        });
    }
    // The focus goes to the box itself, so Enter reaches AlertBox's key handling.
    box->setFocus(Qt::PopupFocusReason);
    return dialog;
}

namespace {

// The frame every dialog is drawn in: the surface, or the page colour for the
// dialogs that ask for input.
QFrame *dialogFrame(const char *role)
{
    auto *box = new QFrame;
    box->setObjectName(QStringLiteral("dialog"));
    box->setProperty("role", role);
    box->setFocusPolicy(Qt::StrongFocus);
    return box;
}

} // namespace

Dialog showDialog(QWidget *content, bool dismissible)
{
    if (!content)
        return nullptr;
    if (!hasView()) {
        delete content;
        return nullptr;
    }
    QFrame *box = dialogFrame("dialog");
    auto *col = new QVBoxLayout(box);
    col->setContentsMargins(24, 24, 24, 24);
    col->addWidget(content);
    // The width follows the content: a 300-wide hint gives 352, clamped to 280..560, before
    // dialogWidth narrows it to the window.
    const int preferred = qBound(280, content->sizeHint().width() + 52, 560);
    return detail::openModal(box, detail::ModalLayer::Placement::Center, dismissible,
                             detail::dialogWidth(overlayParent(), preferred));
}

// options is taken by value, so it lives in the coroutine frame across the await.
QCoro::Task<std::optional<QString>> promptText(TextPromptOptions options)
{
    if (!hasView())
        co_return std::nullopt;
    QFrame *box = dialogFrame("alert");
    auto *col = new QVBoxLayout(box);
    col->setContentsMargins(24, 24, 24, 16);
    col->setSpacing(16);
    auto *title = new QLabel(options.title);
    title->setObjectName(QStringLiteral("dialogTitle"));
    title->setProperty("textStyle", "titleLarge");
    title->setTextFormat(Qt::PlainText);
    title->setWordWrap(true);
    col->addWidget(title);
    auto *field = new InputField;
    field->setObjectName(options.inputName);
    field->setPlaceholderText(options.hint);
    field->setText(options.text);
    field->setInputMethodHints(options.inputHints);
    col->addWidget(field);
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addStretch(1);
    auto *cancel = new QPushButton(options.cancelText);
    cancel->setObjectName(options.cancelName);
    cancel->setProperty("kind", "text");
    cancel->setCursor(Qt::PointingHandCursor);
    buttons->addWidget(cancel);
    auto *confirm = new QPushButton(options.confirmText);
    confirm->setObjectName(options.confirmName);
    confirm->setCursor(Qt::PointingHandCursor);
    buttons->addWidget(confirm);
    col->addLayout(buttons);

    // A prompt is always dismissible; a tap beside it or Escape ends it without a text.
    const Dialog dialog = detail::openModal(box, detail::ModalLayer::Placement::Center, true,
                                            detail::dialogWidth(overlayParent(), 400));
    if (!dialog)
        co_return std::nullopt;
    // Shared between submit and this coroutine. It stays empty unless submit stored a text, so
    // cancel, dismissal or a close by other means yields nullopt.
    auto result = std::make_shared<std::optional<QString>>();
    std::weak_ptr<DialogHandle> weak = dialog;
    const bool emptyConfirms = options.emptyConfirms;
    auto submit = [weak, result, field, emptyConfirms] {
        const QString text = field->text().trimmed();
        // A blank entry does nothing unless emptyConfirms is set; spaces alone count as blank,
        // since the text is trimmed.
        if (text.isEmpty() && !emptyConfirms)
            return;
        auto h = weak.lock();
        if (!h || !h->isOpen())
            return;
        *result = text;
        h->close(DialogOutcome::Confirmed);
    };
    QObject::connect(confirm, &QPushButton::clicked, box, submit);
    // Return in the field submits the same way as the confirm button.
    QObject::connect(field, &QLineEdit::returnPressed, box, submit);
    QObject::connect(cancel, &QPushButton::clicked, box, [weak] {
        if (auto h = weak.lock())
            h->close(DialogOutcome::Cancelled);
    });
    field->setFocus(Qt::PopupFocusReason);
    field->selectAll();
    // Resumes when the dialog closes, by whatever path.
    co_await dialog->closed();
    co_return *result;
}

Dialog showLoadingDialog(const QString &text)
{
    if (!hasView())
        return nullptr;
    auto *box = new QFrame;
    box->setObjectName(QStringLiteral("loadingDialog"));
    box->setProperty("role", "dialog");
    box->setFocusPolicy(Qt::StrongFocus);
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(24, 22, 24, 22);
    row->setSpacing(20);
    row->addWidget(new Spinner(32), 0, Qt::AlignVCenter);
    auto *l = new QLabel(text);
    l->setObjectName(QStringLiteral("loadingText"));
    l->setProperty("textStyle", "bodyMedium");
    l->setWordWrap(true);
    row->addWidget(l, 1);
    // Not dismissible, and flagged as loading so closeLoadingDialogs() can find it.
    return detail::openModal(box, detail::ModalLayer::Placement::Center, false,
                             detail::dialogWidth(overlayParent(), 420), true);
}

QList<Dialog> openDialogs()
{
    // Returns a copy, so callers may close dialogs while walking it, even though closing removes
    // them from the registry.
    return detail::registry();
}

void closeLoadingDialogs()
{
    for (const Dialog &d : openDialogs())
        if (d->isLoading())
            d->close(DialogOutcome::Closed);
}

void closeOpenDialogs()
{
    const QList<Dialog> open = openDialogs();
    // Newest first, so the dialog on top closes before the ones beneath it.
    for (auto it = open.crbegin(); it != open.crend(); ++it)
        (*it)->close(DialogOutcome::Closed);
}

// ---- Toasts and snackbars ---------------------------------------------------

namespace {

class FloatingMessage;
// The message currently shown for each kind; replace() deletes the previous one when a new one
// arrives.
QPointer<FloatingMessage> g_toast, g_topToast, g_snackbar;

// A message over the window that lets the mouse through, fades in, stays
// and fades out, then deletes itself.
class FloatingMessage : public QFrame {
public:
    enum class Anchor { Top, Bottom };

    FloatingMessage(QWidget *parent, Anchor anchor, int margin, int maxWidth)
        : QFrame(parent), m_anchor(anchor), m_margin(margin), m_maxWidth(maxWidth)
    {
        // Clicks pass through to whatever lies underneath.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        parent->installEventFilter(this);
        m_effect = new QGraphicsOpacityEffect(this);
        // Starts invisible; run() fades it in.
        m_effect->setOpacity(0.0);
        setGraphicsEffect(m_effect);
    }

    void run(int fadeMs, int holdMs)
    {
        // Positioned again because fitText ran before replace() set g_toast; only now does the
        // snackbar check in reposition apply to this message.
        reposition();
        show();
        raise();
        // Messages that are gone leave the list here too: without a dialog
        // opening in between, it would grow with every message.
        auto &floating = detail::floatingWidgets();
        floating.removeAll(nullptr);
        floating.append(this);
        // The group is a child of this message, so it is deleted together with it.
        auto *group = new QSequentialAnimationGroup(this);
        auto *in = new QPropertyAnimation(m_effect, "opacity");
        in->setStartValue(0.0);
        in->setEndValue(1.0);
        in->setDuration(clock::scaled(fadeMs));
        in->setEasingCurve(QEasingCurve::OutCubic);
        group->addAnimation(in);
        group->addPause(clock::scaled(holdMs));
        auto *out = new QPropertyAnimation(m_effect, "opacity");
        out->setStartValue(1.0);
        out->setEndValue(0.0);
        out->setDuration(clock::scaled(fadeMs));
        out->setEasingCurve(QEasingCurve::InCubic);
        group->addAnimation(out);
        // After fade-in, hold and fade-out the message hides and deletes itself, which nulls every
        // guarded pointer to it.
        QObject::connect(group, &QAbstractAnimation::finished, this, [this] {
            hide();
            deleteLater();
        });
        group->start();
    }

    void reposition()
    {
        QWidget *p = parentWidget();
        // 16 pixels stay free on each side of the parent.
        const int avail = p->width() - 2 * 16;
        const int w = qMin(m_maxWidth, avail);
        if (m_text) {
            const int natural = QFontMetrics(m_text->font()).horizontalAdvance(m_text->text()) + 2;
            // The label's minimum width is its one-line text width plus 2, capped at the widest
            // box less the given chrome.
            m_text->setMinimumWidth(qMax(0, qMin(natural, w - m_chrome)));
        }
        if (m_fill) {
            setFixedWidth(w);
        } else {
            setMaximumWidth(w);
            adjustSize();
        }
        // Falls back to the size hint when heightForWidth gives no positive height.
        const int h = heightForWidth(width()) > 0 ? heightForWidth(width()) : sizeHint().height();
        resize(width(), h);
        const int x = (p->width() - width()) / 2;
        int margin = m_margin;
        // A toast stands above a snackbar instead of on it.
        if (this == g_toast.data() && g_snackbar && g_snackbar->isVisible())
            margin = qMax(margin, p->height() - g_snackbar->y() + 12);
        const int y = m_anchor == Anchor::Top ? margin : p->height() - height() - margin;
        move(x, y);
    }

    void setFill(bool fill) { m_fill = fill; }
    // A short text stays on one line; a long one wraps at the widest box.
    void fitText(QLabel *label, int horizontalChrome)
    {
        m_text = label;
        m_chrome = horizontalChrome;
        reposition();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == parentWidget() && event->type() == QEvent::Resize)
            reposition();
        return QFrame::eventFilter(watched, event);
    }

private:
    Anchor m_anchor;
    int m_margin;
    int m_maxWidth;
    bool m_fill = false;
    QPointer<QLabel> m_text;
    int m_chrome = 0;
    QGraphicsOpacityEffect *m_effect;
};


void replace(QPointer<FloatingMessage> &slot, FloatingMessage *next)
{
    // The previous message of this kind is deleted at once, mid-animation, without fading out.
    if (slot)
        delete slot.data();
    slot = next;
}

} // namespace

void showToast(const QString &text)
{
    QWidget *parent = overlayParent();
    if (!parent)
        return;
    auto *toast = new FloatingMessage(parent, FloatingMessage::Anchor::Bottom, 48, 520);
    toast->setObjectName(QStringLiteral("toast"));
    toast->setStyleSheet(QStringLiteral("#toast { background: %1; border: 1px solid %2; border-radius: 20px; }")
                             .arg(theme::css(QColor(0x2A, 0x2B, 0x31)), theme::css(theme::kBorder)));
    auto *row = new QHBoxLayout(toast);
    row->setContentsMargins(18, 10, 18, 10);
    auto *l = new QLabel(shownText(text));
    l->setObjectName(QStringLiteral("toastText"));
    l->setProperty("textStyle", "bodyMedium");
    l->setWordWrap(true);
    l->setAlignment(Qt::AlignCenter);
    row->addWidget(l);
    // The chrome here is the row's 18-pixel left and right margins plus 2.
    toast->fitText(l, 18 + 18 + 2);
    replace(g_toast, toast);
    toast->run(200, 2000);
}

void showTopToast(const QString &text)
{
    QWidget *parent = overlayParent();
    if (!parent)
        return;
    auto *toast = new FloatingMessage(parent, FloatingMessage::Anchor::Top, 24, 520);
    toast->setObjectName(QStringLiteral("topToast"));
    toast->setStyleSheet(
        QStringLiteral("#topToast { background: %1; border-radius: 22px; }").arg(theme::css(theme::kGreen)));
    auto *row = new QHBoxLayout(toast);
    row->setContentsMargins(16, 11, 20, 11);
    row->setSpacing(10);
    row->addWidget(new IconLabel(QStringLiteral("check_circle"), 22, Qt::white));
    auto *l = new QLabel(shownText(text));
    l->setObjectName(QStringLiteral("topToastText"));
    l->setProperty("textStyle", "titleSmall");
    l->setWordWrap(true);
    row->addWidget(l, 1);
    // The chrome here counts the left margin, the 22-pixel icon, the spacing and the right margin.
    toast->fitText(l, 16 + 22 + 10 + 20);
    replace(g_topToast, toast);
    toast->run(350, 2000);
}

void showSnackbar(const QString &title, const QString &text, const QColor &background)
{
    QWidget *parent = overlayParent();
    if (!parent)
        return;
    auto *bar = new FloatingMessage(parent, FloatingMessage::Anchor::Bottom, 16, 560);
    // A snackbar always takes the full width, up to 560, rather than the width of its text.
    bar->setFill(true);
    bar->setObjectName(QStringLiteral("snackbar"));
    bar->setStyleSheet(
        QStringLiteral("#snackbar { background: %1; border-radius: 12px; }").arg(theme::css(background)));
    auto *col = new QVBoxLayout(bar);
    col->setContentsMargins(16, 12, 16, 14);
    col->setSpacing(2);
    // The title, unlike the message below it, is set as given, without shownText.
    auto *t = new QLabel(title);
    t->setObjectName(QStringLiteral("snackbarTitle"));
    t->setFont(theme::font(theme::kBodyFamily, 800, 16));
    t->setStyleSheet(QStringLiteral("color: white;"));
    t->setWordWrap(true);
    auto *m = new QLabel(shownText(text));
    m->setObjectName(QStringLiteral("snackbarText"));
    m->setFont(theme::font(theme::kBodyFamily, 300, 14));
    m->setStyleSheet(QStringLiteral("color: white;"));
    m->setWordWrap(true);
    col->addWidget(t);
    col->addWidget(m);
    replace(g_snackbar, bar);
    // Held for 3000 ms before scaling, against 2000 ms for the toasts.
    bar->run(200, 3000);
}

} // namespace ui
