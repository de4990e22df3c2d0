#pragma once
// Alerts, dialogs, the loading dialog, toasts and snackbars: overlays in the
// window, reachable without a widget, each closed through its own handle.

#include <QColor>
#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

#include <QWidget>

namespace ui {

enum class AlertType { Error, Success, Warning, Confirm, Info };

class DialogHandle;

struct AlertOptions {
    AlertType type = AlertType::Info;
    QString title;
    QString text;
    QString confirmText;              // "Okay" when empty
    QString cancelText;               // "Cancel" when empty; only the Confirm kind shows it
    std::function<void()> onConfirm;  // given: runs instead of closing, the alert stays open
    std::function<void()> onCancel;   // runs after the alert closed through its cancel button
    bool dismissible = true;          // a tap beside closes it
    QColor confirmColor;              // invalid: the kind's default
    QColor cancelTextColor;           // invalid: the default
    QWidget *content = nullptr;       // optional extra widget below the text; the alert owns it
    // Like onConfirm (and taking its place), with this alert's handle, so the
    // action can close the alert itself.
    std::function<void(DialogHandle &)> onConfirmWithHandle;
};

// How a dialog ended.
enum class DialogOutcome { Confirmed, Cancelled, Dismissed, Closed };

// One open overlay dialog. Stays valid after the dialog closed.
class DialogHandle : public QObject {
    Q_OBJECT
public:
    bool isOpen() const { return m_open; }
    // Closes this dialog only; nothing when it is already closed.
    void close(DialogOutcome outcome = DialogOutcome::Closed);
    DialogOutcome outcome() const { return m_outcome; }
    QWidget *widget() const { return m_widget; }
    // Resumes when the dialog has closed (at once when it already has).
    QCoro::Task<DialogOutcome> closed();

    // Implementation side.
    DialogHandle(QWidget *widget, bool loading);
    bool isLoading() const { return m_loading; }

signals:
    void finished(ui::DialogOutcome outcome);

private:
    QPointer<QWidget> m_widget;
    bool m_open = true;
    bool m_loading = false;
    DialogOutcome m_outcome = DialogOutcome::Closed;
};

using Dialog = std::shared_ptr<DialogHandle>;

// Every function returns nullptr (and shows nothing) when there is no view.
Dialog showAlert(const AlertOptions &options);
// A plain dialog around a widget (the dialog owns it).
Dialog showDialog(QWidget *content, bool dismissible = true);

// The one dialog that asks for a line of text: a title, one focused field
// (its text selected), "Abbrechen" and the confirm button. Enter in the field
// confirms; Escape, a tap beside it and the cancel button cancel.
struct TextPromptOptions {
    QString title;
    QString hint;        // the field's placeholder
    QString text;        // prefilled
    QString confirmText;
    QString cancelText = QStringLiteral("Abbrechen");
    // false: confirming a blank text does nothing and the dialog stays.
    bool emptyConfirms = true;
    Qt::InputMethodHints inputHints = Qt::ImhNone;
    QString inputName = QStringLiteral("promptInput");
    QString confirmName = QStringLiteral("promptConfirm");
    QString cancelName = QStringLiteral("promptCancel");
};
// The confirmed text, trimmed at both ends; none when the dialog was cancelled
// or dismissed, and without a view.
QCoro::Task<std::optional<QString>> promptText(TextPromptOptions options);
// The blocking, undismissible "please wait" dialog.
Dialog showLoadingDialog(const QString &text);
// The open dialogs, oldest first.
QList<Dialog> openDialogs();
// Closes every open loading dialog.
void closeLoadingDialogs();
// Closes every open dialog of any kind, each through its own handle, newest
// first (the maintenance alert takes their place).
void closeOpenDialogs();

// Short message at the bottom of the window.
void showToast(const QString &text);
// The welcome pill at the top of the window: green, check mark, 2 s, 350 ms fades.
void showTopToast(const QString &text);
// Bold white title and white text on the given colour, at the bottom for 3 s.
void showSnackbar(const QString &title, const QString &text, const QColor &background);

} // namespace ui
