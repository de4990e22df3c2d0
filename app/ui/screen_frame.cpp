/*
 * Hosts one screen: a body widget that always fills the frame, plus an optional drawer panel that
 * slides in from the left over a dimming scrim. The body, scrim and drawer are all children of the
 * frame. Stacking is kept by lowering the body and raising the scrim, then the drawer, on each
 * open. A drawer is given either ready-made or as a builder, which drawer() runs on first request.
 * openDrawer and closeDrawer animate the drawer's "pos", while the open flag alone holds the
 * logical state. Resize events refit all three children, and Escape closes an open drawer.
 */
#include "ui/screen_frame.h"

#include "theme/app_theme.h"

#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPropertyAnimation>

#include <utility>

#include "ui/clock.h"

namespace ui {

namespace {

// Dims the body while the drawer is open; a tap on it closes the drawer.
class DrawerScrim : public QWidget {
public:
    explicit DrawerScrim(ScreenFrame *frame) : QWidget(frame), m_frame(frame)
    {
        setObjectName(QStringLiteral("drawerScrim"));
        hide();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), QColor(0, 0, 0, 138));
    }
    void mousePressEvent(QMouseEvent *event) override
    {
        // Accepting the press keeps it from reaching the frame, so a tap on the scrim only closes
        // the drawer.
        event->accept();
        m_frame->closeDrawer();
    }

private:
    ScreenFrame *m_frame;
};

} // namespace

struct ScreenFrame::Private {
    QPointer<QWidget> body;
    QPointer<QWidget> drawer;
    std::function<QWidget *()> buildDrawer;
    DrawerScrim *scrim = nullptr;
    QPropertyAnimation *anim = nullptr;
    bool open = false;
};

ScreenFrame::ScreenFrame(QWidget *parent) : QWidget(parent), d(new Private)
{
    setObjectName(QStringLiteral("screenFrame"));
    d->scrim = new DrawerScrim(this);
    setAutoFillBackground(true);
}

ScreenFrame::~ScreenFrame()
{
    delete d;
}

void ScreenFrame::setBody(QWidget *body)
{
    // Without this check, setting the current body again would schedule that same widget for
    // deletion while it stays set.
    if (d->body == body)
        return;
    if (d->body)
        d->body->deleteLater();
    d->body = body;
    if (body) {
        body->setParent(this);
        body->setGeometry(rect());
        body->show();
        // Kept below the scrim and drawer, which openDrawer raises above it.
        body->lower();
    }
}

QWidget *ScreenFrame::body() const
{
    return d->body;
}

namespace {
int drawerWidth(int frameWidth)
{
    // A 320-wide frame gives 272; a 400-wide frame gives 340, capped to 304.
    return qMin(304, int(frameWidth * 0.85));
}
} // namespace

void ScreenFrame::setDrawer(QWidget *drawer)
{
    // Any pending builder is dropped first, even when the same widget is passed again, so a widget
    // given directly always replaces a builder.
    d->buildDrawer = {};
    if (d->drawer == drawer)
        return;
    if (d->drawer)
        d->drawer->deleteLater();
    d->drawer = drawer;
    d->open = false;
    d->scrim->hide();
    if (drawer) {
        drawer->setParent(this);
        drawer->setAutoFillBackground(true);
        QPalette pal = drawer->palette();
        pal.setColor(QPalette::Window, theme::kBackground);
        drawer->setPalette(pal);
        drawer->hide();
    }
}

void ScreenFrame::setDrawer(std::function<QWidget *()> build)
{
    // Clears the current drawer and any earlier builder before storing the new one, because the
    // widget overload resets buildDrawer.
    setDrawer(static_cast<QWidget *>(nullptr));
    d->buildDrawer = std::move(build);
}

QWidget *ScreenFrame::drawer()
{
    if (!d->drawer && d->buildDrawer)
        setDrawer(std::exchange(d->buildDrawer, {})());
    return d->drawer;
}

bool ScreenFrame::isDrawerOpen() const
{
    return d->open;
}

void ScreenFrame::openDrawer()
{
    // Calling drawer() here builds a pending drawer on first open.
    if (!drawer() || d->open)
        return;
    d->open = true;
    const int w = drawerWidth(width());
    d->scrim->setGeometry(rect());
    d->scrim->show();
    d->scrim->raise();
    // The drawer is placed fully off the left edge so the animation slides it to x 0.
    d->drawer->setGeometry(-w, 0, w, height());
    d->drawer->show();
    d->drawer->raise();
    if (d->anim)
        d->anim->stop();
    delete d->anim;
    d->anim = new QPropertyAnimation(d->drawer, "pos", this);
    d->anim->setDuration(clock::scaled(220));
    d->anim->setEasingCurve(QEasingCurve::OutCubic);
    d->anim->setStartValue(QPoint(-w, 0));
    d->anim->setEndValue(QPoint(0, 0));
    d->anim->start();
    d->drawer->setFocus(Qt::OtherFocusReason);
}

void ScreenFrame::closeDrawer()
{
    if (!d->drawer || !d->open)
        return;
    d->open = false;
    d->scrim->hide();
    if (d->anim)
        d->anim->stop();
    delete d->anim;
    d->anim = new QPropertyAnimation(d->drawer, "pos", this);
    d->anim->setDuration(clock::scaled(200));
    d->anim->setEasingCurve(QEasingCurve::InCubic);
    // Starting from the current position lets a close during an opening slide carry on from where
    // the drawer stands.
    d->anim->setStartValue(d->drawer->pos());
    d->anim->setEndValue(QPoint(-d->drawer->width(), 0));
    QPointer<QWidget> drawer = d->drawer;
    // The drawer is hidden only if it still exists and the frame was not reopened meanwhile.
    connect(d->anim, &QPropertyAnimation::finished, this, [this, drawer] {
        if (drawer && !d->open)
            drawer->hide();
    });
    d->anim->start();
}

ScreenFrame *ScreenFrame::of(QWidget *widget)
{
    // The search starts with the widget itself; a nullptr argument yields nullptr.
    for (QWidget *w = widget; w; w = w->parentWidget())
        if (auto *frame = qobject_cast<ScreenFrame *>(w))
            return frame;
    return nullptr;
}

bool ScreenFrame::event(QEvent *event)
{
    if (event->type() == QEvent::Resize) {
        if (d->body)
            d->body->setGeometry(rect());
        d->scrim->setGeometry(rect());
        // Only a visible drawer is refitted, so an open one stays at 0 and a closing one jumps to
        // -w. A hidden drawer gets its geometry on the next open.
        if (d->drawer && d->drawer->isVisible()) {
            const int w = drawerWidth(width());
            d->drawer->setGeometry(d->open ? 0 : -w, 0, w, height());
        }
    } else if (event->type() == QEvent::KeyPress && d->open
               && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
        closeDrawer();
        return true;
    }
    return QWidget::event(event);
}

QSize ScreenFrame::sizeHint() const
{
    return d->body ? d->body->sizeHint() : QWidget::sizeHint();
}

QSize ScreenFrame::minimumSizeHint() const
{
    return d->body ? d->body->minimumSizeHint() : QWidget::minimumSizeHint();
}

} // namespace ui
