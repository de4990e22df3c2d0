#pragma once
// The width classes: below 850 mobile, from 850 tablet, from 1100 desktop,
// by the logical width of the window.

#include <QPointer>
#include <QWidget>

#include <functional>

class QStackedLayout;

class Responsive : public QWidget {
    Q_OBJECT
public:
    enum class WidthClass { Mobile, Tablet, Desktop };

    static constexpr int kTabletFrom = 850;
    static constexpr int kDesktopFrom = 1100;

    // Takes ownership of the three children.
    Responsive(QWidget *mobile, QWidget *tablet, QWidget *desktop, QWidget *parent = nullptr);

    static WidthClass classFor(int width);
    // The window of the widget decides; without a widget (or before it sits
    // in a window) the navigator's window does.
    static int windowWidth(const QWidget *context);
    static bool isMobile(const QWidget *context);
    static bool isDesktop(const QWidget *context);

    QWidget *mobile() const { return m_mobile; }
    QWidget *tablet() const { return m_tablet; }
    QWidget *desktop() const { return m_desktop; }
    QWidget *currentChild() const;

private:
    void refresh();

    QWidget *m_mobile, *m_tablet, *m_desktop;
    QStackedLayout *m_stack;
};

// Calls onChange when the widget is shown, reparented or resized, and when
// the window it currently sits in is resized. A child of the widget.
class WindowWidthWatcher : public QObject {
    Q_OBJECT
public:
    WindowWidthWatcher(QWidget *widget, std::function<void()> onChange);
    ~WindowWidthWatcher() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void watchWindow();

    QWidget *m_widget;
    std::function<void()> m_onChange;
    QPointer<QWidget> m_window;
};

