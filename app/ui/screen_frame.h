#pragma once
// The frame of one screen: its body and an optional drawer (the side menu).

#include <QWidget>

#include <functional>

namespace ui {

class ScreenFrame : public QWidget {
    Q_OBJECT
public:
    explicit ScreenFrame(QWidget *parent = nullptr);
    ~ScreenFrame() override;

    void setBody(QWidget *body);
    QWidget *body() const;
    // The drawer slides in from the left over the body; the frame owns it.
    void setDrawer(QWidget *drawer);
    // A drawer built when it first opens or is first asked for, so a screen
    // does not pay for it while it opens.
    void setDrawer(std::function<QWidget *()> build);
    // The drawer; one waiting to be built is built now.
    QWidget *drawer();
    bool isDrawerOpen() const;
    void openDrawer();
    void closeDrawer();

    // The nearest frame that encloses the widget, or nullptr.
    static ScreenFrame *of(QWidget *widget);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent *event) override;

private:
    struct Private;
    Private *d;
};

} // namespace ui
