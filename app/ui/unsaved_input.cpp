#include "ui/unsaved_input.h"

#include "theme/app_theme.h"
#include "ui/navigator.h"
#include "ui/overlays.h"
#include "ui/page.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextDocument>
#include <QTextEdit>

#include <algorithm>

namespace ui {

namespace {

const char *const kNoWork = "ui_textIsNoWork";

bool typedInto(const QWidget *w)
{
    if (const auto *line = qobject_cast<const QLineEdit *>(w))
        return !line->isReadOnly() && line->isModified() && !line->text().trimmed().isEmpty();
    // The program's own appends (a log) set the document's flag too: only
    // fields the user can write in count.
    if (const auto *plain = qobject_cast<const QPlainTextEdit *>(w))
        return !plain->isReadOnly() && plain->document()->isModified()
            && !plain->toPlainText().trimmed().isEmpty();
    if (const auto *rich = qobject_cast<const QTextEdit *>(w))
        return !rich->isReadOnly() && rich->document()->isModified() && !rich->toPlainText().trimmed().isEmpty();
    return false;
}

bool isTextField(const QWidget *w)
{
    return qobject_cast<const QLineEdit *>(w) || qobject_cast<const QPlainTextEdit *>(w)
        || qobject_cast<const QTextEdit *>(w);
}

} // namespace

bool holdsTypedText(const QWidget *root)
{
    if (!root)
        return false;
    for (const QObject *child : root->children()) {
        const auto *w = qobject_cast<const QWidget *>(child);
        // Hidden: a step the page has left (a stacked form page), not what the
        // user sees typed.
        if (!w || w->isWindow() || w->isHidden() || w->property(kNoWork).toBool())
            continue;
        // A picked number or entry is a choice, not typed text.
        if (qobject_cast<const QAbstractSpinBox *>(w) || qobject_cast<const QComboBox *>(w))
            continue;
        if (const auto *page = qobject_cast<const Page *>(w)) {
            if (page->hasUnsavedInput())
                return true;
            continue;
        }
        if (isTextField(w)) {
            if (typedInto(w))
                return true;
            continue;
        }
        if (holdsTypedText(w))
            return true;
    }
    return false;
}

void setTextIsNoWork(QWidget *field, bool noWork)
{
    if (field)
        field->setProperty(kNoWork, noWork);
}

void markInputSent(QWidget *root)
{
    if (!root)
        return;
    QList<QWidget *> widgets = root->findChildren<QWidget *>();
    widgets.prepend(root);
    for (QWidget *w : widgets) {
        if (auto *line = qobject_cast<QLineEdit *>(w))
            line->setModified(false);
        else if (auto *plain = qobject_cast<QPlainTextEdit *>(w))
            plain->document()->setModified(false);
        else if (auto *rich = qobject_cast<QTextEdit *>(w))
            rich->document()->setModified(false);
    }
}

bool screensHoldUnsavedInput()
{
    // Every screen goes when the stack is replaced, not only the top one, and
    // with them every open dialog and sheet. Nothing leads back beneath a
    // root: what lies there (the sent sign-in under the main screen) is lost
    // to the user already.
    const QList<QWidget *> screens = Navigator::instance().screens();
    for (auto it = screens.crbegin(); it != screens.crend(); ++it) {
        const auto *page = qobject_cast<const Page *>(*it);
        if (page ? page->hasUnsavedInput() : holdsTypedText(*it))
            return true;
        if (page && page->isRoot())
            break;
    }
    for (const Dialog &dialog : openDialogs())
        if (dialog->isOpen() && holdsTypedText(dialog->widget()))
            return true;
    // A name typed into a picker (a native one shows the program nothing).
    for (const QFileDialog *dialog : Navigator::instance().fileDialogs())
        if (holdsTypedText(dialog))
            return true;
    return false;
}

QCoro::Task<bool> mayDiscardScreens(QString text)
{
    if (!screensHoldUnsavedInput())
        co_return true;
    // The question is asked in the window, which an open file dialog keeps
    // from taking the answer: it steps aside meanwhile.
    QList<QPointer<QFileDialog>> aside;
    for (QFileDialog *picker : Navigator::instance().fileDialogs()) {
        aside << picker;
        picker->hide();
    }
    QList<QPointer<QWidget>> screens;
    for (QWidget *screen : Navigator::instance().screens())
        screens << screen;
    AlertOptions o;
    o.type = AlertType::Confirm;
    o.title = QStringLiteral("Ungespeicherte Änderungen verwerfen?");
    o.text = text;
    o.confirmText = QStringLiteral("Verwerfen");
    o.confirmColor = theme::kRed;
    o.cancelText = QStringLiteral("Abbrechen");
    o.cancelTextColor = theme::kWhite;
    const Dialog dialog = showAlert(o);
    bool discard = false;
    if (dialog) {
        const DialogOutcome outcome = co_await dialog->closed();
        discard = outcome == DialogOutcome::Confirmed;
    }
    // They come back only to the screens they were opened for: those may
    // have gone meanwhile (a sign-out), and the question with them.
    const bool kept = std::all_of(screens.cbegin(), screens.cend(), [](const QPointer<QWidget> &screen) {
        return Navigator::instance().isOpen(screen);
    });
    for (const QPointer<QFileDialog> &picker : std::as_const(aside)) {
        if (!picker)
            continue;
        if (discard || !kept)
            picker->reject();
        else
            picker->show();
    }
    co_return discard;
}

} // namespace ui
