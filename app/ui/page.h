#pragma once
// The frame every screen is built with: an optional title bar with a back
// button (and Escape), a body that scrolls and keeps its content at most
// maxWidth wide, and the routines all screens share.

#include "theme/app_theme.h"
#include "ui/screen_frame.h"

#include <QMargins>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

class QScrollArea;
class QVBoxLayout;

namespace ui {

class BusyButton;
class FlatAppBar;

class Page : public ScreenFrame {
    Q_OBJECT
public:
    struct Options {
        // The title bar with back button; off for the roots of a flow
        // (start, login, main screen).
        bool titleBar = true;
        QString title;
        // The content column's width limit; 0 for the whole width.
        int maxWidth = theme::kFormColumn;
        // The body scrolls; off for screens that lay out the window themselves.
        bool scrolls = true;
        // Content centred vertically (the sign-in forms), with the accent blob
        // at the top right when blob is set.
        bool centered = false;
        bool blob = false;
        QMargins margins{24, 32, 24, 32};
        // A screen that nothing leaves by going back, only a replace of the
        // whole stack (the main screen): the screens beneath it are left
        // for good.
        bool root = false;
    };

    explicit Page(const Options &options, QWidget *parent = nullptr);
    explicit Page(const QString &title, QWidget *parent = nullptr);
    ~Page() override;

    // The screen's content goes here, top to bottom.
    QVBoxLayout *content() const;
    QScrollArea *scrollArea() const;
    FlatAppBar *titleBar() const;
    void setTitle(const QString &title);

    // In the navigator's stack: replies arriving later update only open pages.
    bool isOpen() const;
    // Lives while the page is in the navigator's stack and goes the moment
    // it leaves it (the page itself goes only on a later turn): a request
    // owned by it is not sent, or is cut off, as soon as the user leaves.
    QObject *openScope();
    // Back, when this page is the top one (the back button and Escape).
    virtual void goBack();
    // True while the page holds input the user typed and has not sent or
    // saved: outside input that would close the page asks first. By default
    // while one of its text fields holds typed text (ui::holdsTypedText); a
    // page that compares with saved values says so itself.
    virtual bool hasUnsavedInput() const;
    // Options::root.
    bool isRoot() const;

    // The error alert "Fehler" with the server's text, or the fallback when it
    // gave none; only while the page is open.
    void showError(const std::optional<QString> &serverText, const QString &fallback = {});

    // Marks an action as running for its lifetime; the end is applied only
    // while the page still exists (it may close during the action). Taken
    // while a press of one of the page's controls is handled (before the
    // action's first co_await), that control ignores presses until the scope
    // ends, so a double click or a second Enter starts nothing twice.
    // A widget that is no page (a form in a sheet) takes one of its own.
    class BusyScope {
    public:
        BusyScope(QWidget *owner, std::function<void(bool)> apply);
        BusyScope(BusyScope &&other) noexcept;
        BusyScope &operator=(BusyScope &&) = delete;
        BusyScope(const BusyScope &) = delete;
        ~BusyScope();
        // Ends it early.
        void release();

    private:
        QPointer<QWidget> m_page;
        std::function<void(bool)> m_apply;
        QPointer<QWidget> m_pressed;
    };
    [[nodiscard]] BusyScope busy(BusyButton *button);
    [[nodiscard]] BusyScope busy(std::function<void(bool)> apply);

    // The page that holds the widget, or nullptr.
    static Page *of(const QWidget *widget);

private:
    struct Private;
    Private *d;
};

} // namespace ui
