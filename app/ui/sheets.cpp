/*
 * Builds the bottom sheet and the German date and time pickers on top of the modal helpers.
 * showBottomSheet wraps content in a column under a small handle, opens it as a bottom-placed
 * modal and slides it up. Each picker builds its widgets, opens them with showDialog, then
 * suspends as a coroutine until the dialog closes. It returns whatever the OK handler stored in a
 * shared result. Small event filters shape keys and the wheel: Enter left unhandled confirms, and
 * the calendar's year edit keeps Enter and ignores the wheel. The wheel over the calendar turns
 * pages, and a shared flag tells the page-change handler not to move the selection.
 */
#include "ui/sheets.h"

#include "theme/app_theme.h"
#include "theme/icons.h"
#include "ui/clock.h"
#include "ui/desktop_input.h"
#include "ui/view_root.h"
#include "ui/overlay_host.h"

#include <QCalendarWidget>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QLocale>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QSpinBox>
#include <QStyleOption>
#include <QTableView>
#include <QTextCharFormat>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <memory>

namespace ui {

Dialog showBottomSheet(QWidget *content, bool dismissible)
{
    // Null content opens nothing and returns nullptr.
    if (!content)
        return nullptr;
    if (!hasView()) {
        // Without a view the content is deleted here, so the caller hands the widget over in every
        // case.
        delete content;
        return nullptr;
    }
    auto *sheet = new QFrame;
    sheet->setObjectName(QStringLiteral("bottomSheet"));
    sheet->setProperty("role", "sheet");
    sheet->setFocusPolicy(Qt::StrongFocus);
    auto *col = new QVBoxLayout(sheet);
    col->setContentsMargins(20, 10, 20, 24);
    col->setSpacing(0);
    auto *handle = new QFrame;
    handle->setFixedSize(36, 4);
    handle->setStyleSheet(
        QStringLiteral("background: %1; border-radius: 2px; border: none;").arg(theme::css(theme::white(0.24))));
    col->addWidget(handle, 0, Qt::AlignHCenter);
    col->addSpacing(18);
    col->addWidget(content);
    Dialog dialog = detail::openModal(sheet, detail::ModalLayer::Placement::Bottom, dismissible, 640);
    // When the clock scales 220 ms to zero or less, the sheet appears in place without sliding.
    if (dialog && clock::scaled(220) > 0) {
        auto *anim = new QPropertyAnimation(sheet, "pos", sheet);
        anim->setDuration(clock::scaled(220));
        anim->setEasingCurve(QEasingCurve::OutCubic);
        // The sheet's position after openModal is its final place. It starts one sheet height
        // lower, e.g. at y 800 for a 300-high sheet ending at y 500.
        anim->setStartValue(QPoint(sheet->x(), sheet->y() + sheet->height()));
        anim->setEndValue(sheet->pos());
        anim->start(QAbstractAnimation::DeleteWhenStopped);
    }
    return dialog;
}

void setSheetDismissible(const Dialog &sheet, bool dismissible)
{
    // Only acts when the dialog's widget is a ModalLayer; a null or other dialog is left
    // unchanged.
    if (auto *layer = sheet ? qobject_cast<detail::ModalLayer *>(sheet->widget()) : nullptr)
        layer->setDismissible(dismissible);
}

namespace {

QLabel *styled(const QString &text, const char *style, double opacity = 1.0)
{
    auto *l = new QLabel(text);
    l->setProperty("textStyle", style);
    // Full opacity keeps the colour the text style gives.
    if (opacity < 1.0)
        l->setStyleSheet(QStringLiteral("color: %1;").arg(theme::css(theme::white(opacity))));
    return l;
}

QPushButton *textButton(const QString &text, const char *name)
{
    auto *b = new QPushButton(text);
    b->setObjectName(QLatin1String(name));
    b->setProperty("kind", "text");
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

class TwoDigitSpinBox : public QSpinBox {
protected:
    // Pads to two digits in base 10, so 7 shows as "07".
    QString textFromValue(int value) const override { return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0')); }
};

// The "Abbrechen" / "OK" row at the bottom of both pickers.
struct PickerButtons {
    QPushButton *cancel;
    QPushButton *ok;
};

PickerButtons addPickerButtons(QVBoxLayout *col)
{
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    PickerButtons made{textButton(QStringLiteral("Abbrechen"), "pickerCancel"), textButton(QStringLiteral("OK"), "pickerOk")};
    buttons->addWidget(made.cancel);
    buttons->addWidget(made.ok);
    col->addLayout(buttons);
    return made;
}

// Enter that no control inside the picker took (the hour and minute boxes,
// the calendar's edges) confirms it.
class ConfirmOnEnter : public QObject {
public:
    ConfirmOnEnter(QPushButton *ok, QObject *parent) : QObject(parent), m_ok(ok) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress) {
            auto *key = static_cast<QKeyEvent *>(event);
            // Auto-repeat is ignored, so a held Enter confirms once. After the OK button is
            // deleted the key passes on.
            if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && !key->isAutoRepeat() && m_ok) {
                m_ok->click();
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QPointer<QPushButton> m_ok;
};

// Enter in the calendar's year edit ends the year, as in any field, instead
// of passing on to the picker and confirming it. The wheel leaves the year
// alone: ending the edit would move the chosen day to the year it turned to.
class YearEdit : public QObject {
public:
    // Parented to the year box, so the filter lives exactly as long as the box it watches.
    YearEdit(QSpinBox *year, QWidget *calendar) : QObject(year), m_year(year), m_calendar(calendar) {}

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        // Eating the wheel stops it from changing the year and from reaching the calendar
        // underneath.
        if (event->type() == QEvent::Wheel) {
            event->accept();
            return true;
        }
        if (event->type() != QEvent::KeyPress)
            return false;
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
            return false;
        // The typed text is committed first, then editingFinished is emitted by name, so its
        // listeners run as on a normal end of editing.
        m_year->interpretText();
        QMetaObject::invokeMethod(m_year, "editingFinished");
        if (m_calendar)
            m_calendar->setFocus();
        // Consumed, so this Enter never reaches ConfirmOnEnter on the picker box.
        return true;
    }

private:
    QSpinBox *m_year;
    QPointer<QWidget> m_calendar;
};

// The wheel over the calendar turns its pages, a month a notch, and leaves
// the chosen day alone (the toolkit's calendar moved it by weeks).
class WheelTurnsPages : public QObject {
public:
    WheelTurnsPages(QCalendarWidget *calendar, std::shared_ptr<bool> turning)
        : QObject(calendar), m_calendar(calendar), m_turning(std::move(turning))
    {
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() != QEvent::Wheel)
            return false;
        auto *wheel = static_cast<QWheelEvent *>(event);
        // Deltas add up across events, with 120 per notch. For example, 40, 40 and 50 give 130:
        // one notch, with 10 kept. A total of -130 gives -1 notch, with -10 kept.
        m_delta += wheel->angleDelta().y();
        const int notches = m_delta / 120;
        m_delta -= notches * 120;
        if (notches != 0) {
            // Wheel up (positive) goes back a month. Counting from the 1st keeps addMonths from
            // clamping a day.
            const QDate shown = QDate(m_calendar->yearShown(), m_calendar->monthShown(), 1).addMonths(-notches);
            *m_turning = true;
            m_calendar->setCurrentPage(shown.year(), shown.month());
            *m_turning = false;
        }
        wheel->accept();
        return true;
    }

private:
    QCalendarWidget *m_calendar;
    std::shared_ptr<bool> m_turning;
    int m_delta = 0;
};

void closeWith(QPushButton *button, std::weak_ptr<DialogHandle> dialog, DialogOutcome outcome)
{
    // The weak pointer means the connection never keeps the dialog alive; a click after it is gone
    // does nothing.
    QObject::connect(button, &QPushButton::clicked, button, [dialog, outcome] {
        if (auto h = dialog.lock())
            h->close(outcome);
    });
}

} // namespace

QCoro::Task<std::optional<QDate>> pickDate(DatePickerOptions options)
{
    if (!hasView())
        co_return std::nullopt;
    const QLocale german(QLocale::German, QLocale::Germany);
    QDate initial = options.initial.isValid() ? options.initial : QDate::currentDate();
    // The start date is clamped into [first, last]; for example, a today before first opens on
    // first.
    if (options.first.isValid() && initial < options.first)
        initial = options.first;
    if (options.last.isValid() && initial > options.last)
        initial = options.last;

    auto *box = new QWidget;
    box->setObjectName(QStringLiteral("datePicker"));
    setWheelEditsNumbers(box);
    auto *col = new QVBoxLayout(box);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    col->addWidget(styled(options.helpText, "labelMedium", 0.54));
    col->addSpacing(6);
    auto *headline = styled(german.toString(initial, QStringLiteral("ddd, d. MMMM")), "headlineSmall");
    headline->setObjectName(QStringLiteral("datePickerHeadline"));
    col->addWidget(headline);
    col->addSpacing(12);
    auto *calendar = new QCalendarWidget;
    calendar->setObjectName(QStringLiteral("datePickerCalendar"));
    calendar->setLocale(german);
    calendar->setFirstDayOfWeek(Qt::Monday);
    calendar->setGridVisible(false);
    calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    calendar->setHorizontalHeaderFormat(QCalendarWidget::ShortDayNames);
    if (options.first.isValid())
        calendar->setMinimumDate(options.first);
    if (options.last.isValid())
        calendar->setMaximumDate(options.last);
    calendar->setSelectedDate(initial);
    QTextCharFormat weekend;
    weekend.setForeground(theme::white(0.87));
    calendar->setWeekdayTextFormat(Qt::Saturday, weekend);
    calendar->setWeekdayTextFormat(Qt::Sunday, weekend);
    QTextCharFormat header;
    header.setForeground(theme::white(0.54));
    header.setBackground(theme::kSurface);
    calendar->setHeaderTextFormat(header);
    // These children are found by the toolkit's internal object names; if a name is not found,
    // that step is skipped.
    if (auto *prev = calendar->findChild<QToolButton *>(QStringLiteral("qt_calendar_prevmonth")))
        prev->setIcon(icons::icon(QStringLiteral("chevron_left"), Qt::white, 24));
    if (auto *next = calendar->findChild<QToolButton *>(QStringLiteral("qt_calendar_nextmonth")))
        next->setIcon(icons::icon(QStringLiteral("chevron_right"), Qt::white, 24));
    // The year edit opens in place of the year button: room for four digits
    // in its own font, whatever the field padding of the theme.
    if (auto *year = calendar->findChild<QSpinBox *>(QStringLiteral("qt_calendar_yearedit"))) {
        year->ensurePolished();
        QStyleOptionSpinBox opt;
        opt.initFrom(year);
        opt.frame = year->hasFrame();
        opt.buttonSymbols = year->buttonSymbols();
        opt.subControls = QStyle::SC_SpinBoxFrame | QStyle::SC_SpinBoxEditField | QStyle::SC_SpinBoxUp
                          | QStyle::SC_SpinBoxDown;
        const QFontMetrics fm(year->font());
        // Four digits plus 4 pixels of slack; sizeFromContents then adds the style's frame and
        // padding for a spin box.
        const QSize digits(fm.horizontalAdvance(QStringLiteral("0000")) + 4, fm.height());
        year->setMinimumWidth(year->style()->sizeFromContents(QStyle::CT_SpinBox, &opt, digits, year).width());
        auto *habits = new YearEdit(year, calendar);
        year->installEventFilter(habits);
        for (QLineEdit *edit : year->findChildren<QLineEdit *>())
            edit->installEventFilter(habits);
    }
    // Days outside the range cannot be picked: they are shown dimmed.
    const auto dimOutOfRange = [calendar] {
        // An invalid date with an empty format clears every per-date format, so dimming from the
        // previous page does not linger.
        calendar->setDateTextFormat(QDate(), QTextCharFormat());
        QTextCharFormat dim;
        dim.setForeground(theme::white(0.24));
        const QDate shown(calendar->yearShown(), calendar->monthShown(), 1);
        // Every day the six weeks of the page can show.
        for (QDate d = shown.addDays(-7); d < shown.addDays(31 + 14); d = d.addDays(1))
            if (d < calendar->minimumDate() || d > calendar->maximumDate())
                calendar->setDateTextFormat(d, dim);
    };
    dimOutOfRange();
    QObject::connect(calendar, &QCalendarWidget::currentPageChanged, calendar, dimOutOfRange);
    // Turned by the wheel, the page is only browsed.
    auto turning = std::make_shared<bool>(false);
    // Installed on the viewport, because that is where wheel events over the days arrive.
    if (auto *view = calendar->findChild<QTableView *>(QStringLiteral("qt_calendar_calendarview")))
        view->viewport()->installEventFilter(new WheelTurnsPages(calendar, turning));
    // Another month or year shown (arrows, month menu, year edit): the same
    // day of it is selected, so that the headline and what OK returns follow
    // the page instead of staying on a day the user no longer sees.
    QObject::connect(calendar, &QCalendarWidget::currentPageChanged, calendar, [calendar, turning](int year, int month) {
        if (*turning)
            return;
        const QDate selected = calendar->selectedDate();
        // A selection already on the shown page is left as it is.
        if (selected.year() == year && selected.month() == month)
            return;
        const QDate first(year, month, 1);
        // The day is clamped to the new month's length, then into the allowed range. For example,
        // the 31st moving to a 30-day month becomes the 30th.
        QDate day(year, month, qMin(selected.day(), first.daysInMonth()));
        day = qBound(calendar->minimumDate(), day, calendar->maximumDate());
        calendar->setSelectedDate(day);
    });
    calendar->setMinimumSize(300, 260);
    col->addWidget(calendar);
    QObject::connect(calendar, &QCalendarWidget::selectionChanged, headline, [calendar, headline, german] {
        headline->setText(german.toString(calendar->selectedDate(), QStringLiteral("ddd, d. MMMM")));
    });
    col->addSpacing(12);
    const PickerButtons pickerButtons = addPickerButtons(col);
    QPushButton *cancel = pickerButtons.cancel;
    QPushButton *ok = pickerButtons.ok;

    // Shared so it outlives the lambdas. It stays empty unless OK runs, so cancel and dismissal
    // both yield nullopt.
    auto result = std::make_shared<std::optional<QDate>>();
    Dialog dialog = showDialog(box, true);
    if (!dialog)
        co_return std::nullopt;
    std::weak_ptr<DialogHandle> weak = dialog;
    QObject::connect(ok, &QPushButton::clicked, ok, [weak, result, calendar] {
        *result = calendar->selectedDate();
        if (auto h = weak.lock())
            h->close(DialogOutcome::Confirmed);
    });
    // Activating a day (double-click or Enter on it) goes through OK, so the result is set the
    // same way.
    QObject::connect(calendar, &QCalendarWidget::activated, ok, [ok] { ok->click(); });
    // Parented to the box, the filter only sees key presses that propagate up to the box.
    box->installEventFilter(new ConfirmOnEnter(ok, box));
    closeWith(cancel, weak, DialogOutcome::Cancelled);
    // Focus starts on the calendar, so arrow keys move the day at once.
    calendar->setFocus();
    co_await dialog->closed();
    // By now the result holds OK's date, or is empty.
    co_return *result;
}

QCoro::Task<std::optional<QTime>> pickTime(QTime initial, QString helpText)
{
    if (!hasView())
        co_return std::nullopt;
    // An invalid time opens on the current time.
    if (!initial.isValid())
        initial = QTime::currentTime();
    auto *box = new QWidget;
    box->setObjectName(QStringLiteral("timePicker"));
    setWheelEditsNumbers(box);
    auto *col = new QVBoxLayout(box);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    col->addWidget(styled(helpText, "labelMedium", 0.54));
    col->addSpacing(16);
    auto *row = new QHBoxLayout;
    row->setSpacing(8);
    auto makeSpin = [](int max, int value, const char *name) {
        auto *spin = new TwoDigitSpinBox;
        spin->setObjectName(QLatin1String(name));
        spin->setRange(0, max);
        // Wrapping makes stepping past 23 or 59 return to 0.
        spin->setWrapping(true);
        spin->setValue(value);
        spin->setAlignment(Qt::AlignCenter);
        spin->setButtonSymbols(QAbstractSpinBox::NoButtons);
        spin->setFixedSize(96, 72);
        spin->setStyleSheet(QStringLiteral("QSpinBox { font-family: \"%1\"; font-size: 40px; font-weight: 600; padding: 0; }")
                                .arg(theme::familyFor(theme::kHeadingFamily, 600)));
        return spin;
    };
    auto *hours = makeSpin(23, initial.hour(), "timePickerHours");
    auto *minutes = makeSpin(59, initial.minute(), "timePickerMinutes");
    row->addStretch();
    row->addWidget(hours);
    auto *colon = styled(QStringLiteral(":"), "displaySmall");
    row->addWidget(colon);
    row->addWidget(minutes);
    row->addStretch();
    col->addLayout(row);
    col->addSpacing(6);
    auto *hint = new QHBoxLayout;
    hint->addStretch();
    auto *hl = styled(QStringLiteral("Stunde"), "labelSmall", 0.54);
    hl->setFixedWidth(96);
    hl->setAlignment(Qt::AlignCenter);
    auto *ml = styled(QStringLiteral("Minute"), "labelSmall", 0.54);
    ml->setFixedWidth(96);
    ml->setAlignment(Qt::AlignCenter);
    hint->addWidget(hl);
    // The gap between the labels is the colon's width plus the row's two 8-pixel spacings, so each
    // label sits under its box.
    hint->addSpacing(colon->sizeHint().width() + 16);
    hint->addWidget(ml);
    hint->addStretch();
    col->addLayout(hint);
    col->addSpacing(16);
    const PickerButtons pickerButtons = addPickerButtons(col);
    QPushButton *cancel = pickerButtons.cancel;
    QPushButton *ok = pickerButtons.ok;

    auto result = std::make_shared<std::optional<QTime>>();
    Dialog dialog = showDialog(box, true);
    if (!dialog)
        co_return std::nullopt;
    std::weak_ptr<DialogHandle> weak = dialog;
    QObject::connect(ok, &QPushButton::clicked, ok, [weak, result, hours, minutes] {
        *result = QTime(hours->value(), minutes->value());
        if (auto h = weak.lock())
            h->close(DialogOutcome::Confirmed);
    });
    closeWith(cancel, weak, DialogOutcome::Cancelled);
    box->installEventFilter(new ConfirmOnEnter(ok, box));
    hours->setFocus();
    // The whole hour is selected, so typing replaces it.
    hours->selectAll();
    co_await dialog->closed();
    co_return *result;
}

} // namespace ui
