/*
 * Switches one widget between three pages in a stacked layout: a centred spinner, a failure
 * message with a retry button, and the caller's content. Each setLoading() numbers a new load, and
 * the caller checks that number with isLatestLoad() before showing a late reply.
 */
#include "ui/object_view.h"

#include "ui/spinner.h"

#include <QLabel>
#include <QPushButton>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace ui {

ObjectView::ObjectView(QWidget *content, const QString &failedMessage, QWidget *parent)
    : QWidget(parent), m_content(content)
{
    m_pages = new QStackedLayout(this);

    m_loadingPage = new QWidget;
    auto *lp = new QVBoxLayout(m_loadingPage);
    lp->addStretch();
    lp->addWidget(new Spinner(36), 0, Qt::AlignHCenter);
    lp->addStretch();
    m_pages->addWidget(m_loadingPage);

    m_failedPage = new QWidget;
    auto *fp = new QVBoxLayout(m_failedPage);
    fp->addStretch();
    m_message = new QLabel(failedMessage);
    m_message->setAlignment(Qt::AlignCenter);
    m_message->setWordWrap(true);
    fp->addWidget(m_message);
    fp->addSpacing(16);
    m_retry = new QPushButton(QStringLiteral("Erneut versuchen"));
    m_retry->setCursor(Qt::PointingHandCursor);
    fp->addWidget(m_retry, 0, Qt::AlignHCenter);
    fp->addStretch();
    m_pages->addWidget(m_failedPage);
    connect(m_retry, &QPushButton::clicked, this, &ObjectView::retryRequested);

    // Adding the content to the layout reparents it into this view, which then owns it.
    m_pages->addWidget(m_content);
    show(State::Loading);
}

int ObjectView::setLoading()
{
    show(State::Loading);
    // Pre-increment: the first load is 1, so the initial m_load of 0 never matches a real load.
    return ++m_load;
}

void ObjectView::setFailed()
{
    show(State::Failed);
}

void ObjectView::showContent()
{
    show(State::Content);
}

void ObjectView::show(State state)
{
    m_state = state;
    switch (state) {
    case State::Loading: m_pages->setCurrentWidget(m_loadingPage); break;
    case State::Failed: m_pages->setCurrentWidget(m_failedPage); break;
    case State::Content: m_pages->setCurrentWidget(m_content); break;
    }
}

} // namespace ui
