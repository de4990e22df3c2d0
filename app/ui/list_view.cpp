#include "ui/list_view.h"

#include "theme/app_theme.h"
#include "theme/icons.h"
#include "ui/overlays.h"
#include "ui/spinner.h"

#include <QApplication>
#include <QDateTime>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QShortcut>
#include <QStackedLayout>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace ui {

namespace {

// The round indicator that follows the pull and turns while refreshing.
class PullIndicator : public QWidget {
public:
    explicit PullIndicator(QWidget *parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("refreshIndicator"));
        setFixedSize(40, 40);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    qreal progress = 0;
    bool spinning = false;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(theme::kBorder, 1));
        p.setBrush(theme::kSurface);
        p.drawEllipse(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
        if (spinning)
            return; // the spinner child draws
        const QRectF r = QRectF(rect()).adjusted(11, 11, -11, -11);
        p.setPen(QPen(theme::withOpacity(theme::kAccent, 0.4 + 0.6 * progress), 2.5, Qt::SolidLine, Qt::RoundCap));
        p.drawArc(r, 90 * 16, -int(300 * progress) * 16);
    }
};

} // namespace

RefreshScrollArea::RefreshScrollArea(QWidget *parent) : QScrollArea(parent)
{
    setObjectName(QStringLiteral("refreshScrollArea"));
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_indicator = new PullIndicator(this);
    m_indicator->hide();
    m_spinner = new Spinner(22, m_indicator);
    m_spinner->setLineWidth(2.5);
    m_spinner->move(9, 9);
    m_spinner->hide();

    for (const QKeySequence &key : {QKeySequence(Qt::Key_F5), QKeySequence(Qt::CTRL | Qt::Key_R)}) {
        auto *shortcut = new QShortcut(key, this);
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, [this] {
            // Not for a list behind an open dialog.
            if (!isVisible() || !ui::openDialogs().isEmpty())
                return;
            triggerRefresh();
        });
    }
}

void RefreshScrollArea::triggerRefresh()
{
    if (!m_refreshEnabled || m_refreshing)
        return;
    setRefreshing(true);
    emit refreshRequested();
}

void RefreshScrollArea::setRefreshing(bool refreshing)
{
    m_refreshing = refreshing;
    auto *indicator = static_cast<PullIndicator *>(m_indicator);
    indicator->spinning = refreshing;
    m_spinner->setVisible(refreshing);
    if (refreshing) {
        m_pull = kPullThreshold;
    } else {
        m_pull = 0;
    }
    placeIndicator();
}

bool RefreshScrollArea::atTop() const
{
    return verticalScrollBar()->value() <= verticalScrollBar()->minimum();
}

void RefreshScrollArea::setPull(int distance)
{
    m_pull = qBound(0, distance, kPullThreshold + 24);
    static_cast<PullIndicator *>(m_indicator)->progress = qMin(1.0, m_pull / qreal(kPullThreshold));
    placeIndicator();
}

void RefreshScrollArea::placeIndicator()
{
    const bool visible = m_refreshing || m_pull > 4;
    m_indicator->setVisible(visible);
    if (!visible)
        return;
    const int travel = m_refreshing ? 16 : qMin(m_pull, kPullThreshold) * 16 / kPullThreshold;
    m_indicator->move((width() - m_indicator->width()) / 2, -m_indicator->height() + 4 + travel + 36);
    m_indicator->raise();
    m_indicator->update();
}

void RefreshScrollArea::resizeEvent(QResizeEvent *event)
{
    QScrollArea::resizeEvent(event);
    placeIndicator();
}

void RefreshScrollArea::showEvent(QShowEvent *event)
{
    QScrollArea::showEvent(event);
    qApp->installEventFilter(this);
}

void RefreshScrollArea::hideEvent(QHideEvent *event)
{
    qApp->removeEventFilter(this);
    m_tracking = m_pulling = false;
    setPull(0);
    QScrollArea::hideEvent(event);
}

bool RefreshScrollArea::eventFilter(QObject *watched, QEvent *event)
{
    const auto type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove && type != QEvent::MouseButtonRelease)
        return QScrollArea::eventFilter(watched, event);
    auto *w = qobject_cast<QWidget *>(watched);
    if (!w || !(w == viewport() || viewport()->isAncestorOf(w)))
        return QScrollArea::eventFilter(watched, event);
    auto *e = static_cast<QMouseEvent *>(event);
    const QPoint global = e->globalPosition().toPoint();
    if (type == QEvent::MouseButtonPress && e->button() == Qt::LeftButton) {
        m_tracking = m_refreshEnabled && !m_refreshing && atTop();
        m_pulling = false;
        m_pressPos = global;
    } else if (type == QEvent::MouseMove && m_tracking && (e->buttons() & Qt::LeftButton)) {
        const int dy = global.y() - m_pressPos.y();
        if (!m_pulling && dy > 8 && atTop())
            m_pulling = true;
        if (m_pulling) {
            setPull(int(dy * 0.6)); // resistance
            return true;
        }
    } else if (type == QEvent::MouseButtonRelease && e->button() == Qt::LeftButton) {
        const bool pulled = m_pulling;
        const bool reached = m_pull >= kPullThreshold;
        m_tracking = m_pulling = false;
        if (pulled) {
            if (reached)
                triggerRefresh();
            else
                setPull(0);
            // A pull is no tap on the row it started on.
            return true;
        }
    }
    return QScrollArea::eventFilter(watched, event);
}

void RefreshScrollArea::wheelEvent(QWheelEvent *event)
{
    const int dy = event->angleDelta().y();
    if (dy > 0 && atTop() && m_refreshEnabled && !m_refreshing) {
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        if (now - m_lastWheel > 600)
            m_wheelOverscroll = 0;
        m_lastWheel = now;
        // One notch is 120; two notches past the top refresh.
        m_wheelOverscroll += dy;
        setPull(m_wheelOverscroll * kPullThreshold / 240);
        if (m_wheelOverscroll >= 240) {
            m_wheelOverscroll = 0;
            triggerRefresh();
        }
        event->accept();
        return;
    }
    m_wheelOverscroll = 0;
    if (!m_refreshing)
        setPull(0);
    QScrollArea::wheelEvent(event);
}

// ---- ListView ---------------------------------------------------------------

ListView::ListView(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("listView"));
    m_pages = new QStackedLayout(this);
    m_pages->setContentsMargins(0, 0, 0, 0);

    m_loadingPage = new QWidget;
    m_loadingPage->setObjectName(QStringLiteral("listLoading"));
    auto *lp = new QVBoxLayout(m_loadingPage);
    lp->addStretch();
    lp->addWidget(new Spinner(36), 0, Qt::AlignHCenter);
    lp->addStretch();
    m_pages->addWidget(m_loadingPage);

    m_messagePage = new QWidget;
    m_messagePage->setObjectName(QStringLiteral("listMessage"));
    auto *mp = new QVBoxLayout(m_messagePage);
    mp->setContentsMargins(24, 24, 24, 24);
    mp->setSpacing(0);
    mp->addStretch();
    m_messageIcon = new QLabel;
    m_messageIcon->setAlignment(Qt::AlignCenter);
    mp->addWidget(m_messageIcon, 0, Qt::AlignHCenter);
    mp->addSpacing(12);
    m_message = new QLabel;
    m_message->setObjectName(QStringLiteral("listMessageText"));
    m_message->setProperty("textStyle", "bodyMedium");
    m_message->setWordWrap(true);
    m_message->setAlignment(Qt::AlignCenter);
    m_message->setTextFormat(Qt::PlainText);
    m_message->setMaximumWidth(420);
    mp->addWidget(m_message); // no alignment: it takes its width and wraps, centred
    mp->addSpacing(16);
    m_retry = new QPushButton(QStringLiteral("Erneut versuchen"));
    m_retry->setObjectName(QStringLiteral("listRetry"));
    m_retry->setCursor(Qt::PointingHandCursor);
    mp->addWidget(m_retry, 0, Qt::AlignHCenter);
    mp->addStretch();
    connect(m_retry, &QPushButton::clicked, this, [this] {
        setLoading();
        emit refreshRequested();
    });
    // Empty and failed lists can be pulled too.
    m_messageArea = new RefreshScrollArea;
    m_messageArea->setWidget(m_messagePage);
    m_pages->addWidget(m_messageArea);
    connect(m_messageArea, &RefreshScrollArea::refreshRequested, this, [this] {
        m_messageArea->setRefreshing(false);
        setLoading();
        emit refreshRequested();
    });

    m_area = new RefreshScrollArea;
    m_content = new QWidget;
    m_content->setObjectName(QStringLiteral("listContent"));
    m_rowsLayout = new QVBoxLayout(m_content);
    m_rowsLayout->setContentsMargins(16, 16, 16, 16);
    m_rowsLayout->setSpacing(10);
    m_rowsLayout->addStretch();
    m_area->setWidget(m_content);
    m_pages->addWidget(m_area);
    connect(m_area, &RefreshScrollArea::refreshRequested, this, &ListView::refreshRequested);

    show(State::Loading);
}

void ListView::show(State state)
{
    m_state = state;
    if (state != State::List)
        m_area->setRefreshing(false);
    switch (state) {
    case State::Loading: m_pages->setCurrentWidget(m_loadingPage); break;
    case State::List: m_pages->setCurrentWidget(m_area); break;
    case State::Failed:
    case State::Empty: {
        const bool failed = state == State::Failed;
        m_messageIcon->setPixmap(icons::pixmap(failed ? QStringLiteral("cloud_off") : QStringLiteral("inbox"),
                                               failed ? theme::white(0.38) : theme::white(0.24), 44));
        m_message->setStyleSheet(QStringLiteral("color: %1;").arg(theme::css(theme::white(failed ? 0.80 : 0.54))));
        m_retry->setVisible(failed);
        m_pages->setCurrentWidget(m_messageArea);
        break;
    }
    }
}

void ListView::setLoading()
{
    if (m_state == State::List) {
        m_area->setRefreshing(true);
        return;
    }
    show(State::Loading);
}

void ListView::setFailed(const QString &message)
{
    m_message->setText(message);
    show(State::Failed);
}

void ListView::setEmpty(const QString &message)
{
    m_message->setText(message);
    show(State::Empty);
}

void ListView::setItems(const QList<QWidget *> &rows)
{
    for (QWidget *row : std::as_const(m_rows))
        delete row;
    m_rows = rows;
    if (rows.isEmpty() && !m_header) {
        setEmpty(m_emptyMessage);
        return;
    }
    int at = m_header ? 1 : 0;
    for (QWidget *row : rows)
        m_rowsLayout->insertWidget(at++, row);
    m_area->setRefreshing(false);
    show(State::List);
}

void ListView::setHeader(QWidget *header)
{
    delete m_header;
    m_header = header;
    if (header)
        m_rowsLayout->insertWidget(0, header);
}

void ListView::setSpacing(int spacing)
{
    m_rowsLayout->setSpacing(spacing);
}

void ListView::setContentMargins(const QMargins &margins)
{
    m_rowsLayout->setContentsMargins(margins);
}

bool ListView::isRefreshing() const
{
    return m_area->isRefreshing();
}

} // namespace ui
