/*
 * Builds a page whose column is centred and scrollable: the column, capped at maxWidth, sits
 * between two equal stretches in a transparent content widget. It is centred vertically while the
 * window is tall enough and scrolls once the window is lower. The optional blob is a child kept
 * beneath the scroll area and moved to the top right corner on each resize.
 */
#include "ui/centered_page.h"

#include "theme/app_theme.h"
#include "ui/blob_background.h"
#include "ui/max_content_width.h"

#include <QScrollArea>
#include <QVBoxLayout>

namespace ui {

CenteredPage::CenteredPage(QWidget *column, bool withBlob, int maxWidth, QMargins margins, QWidget *parent)
    : QWidget(parent), m_column(column)
{
    if (withBlob) {
        m_blob = new BlobBackground(theme::kAccent, kBlobSize, this);
        m_blob->lower();
    }

    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("pageScroll"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setAttribute(Qt::WA_TranslucentBackground);
    m_scroll->viewport()->setAutoFillBackground(false);
    // Both the scroll area and its content widget stay transparent so the blob beneath them shows
    // through.
    m_scroll->setStyleSheet(QStringLiteral("QScrollArea#pageScroll, QScrollArea#pageScroll > QWidget > QWidget#pageContent { background: transparent; }"));

    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("pageContent"));
    content->setAutoFillBackground(false);
    auto *v = new QVBoxLayout(content);
    v->setContentsMargins(margins);
    v->addStretch(1);
    v->addWidget(new MaxContentWidth(column, maxWidth));
    v->addStretch(1);
    m_scroll->setWidget(content);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_scroll);
}

void CenteredPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (m_blob) {
        // Example: at width 800 the blob sits at x 600, y -60 and reaches x 860, so it extends 60
        // past the right edge and 60 above the top.
        m_blob->setGeometry(width() - kBlobSize + kBlobOverhang, -kBlobOverhang, kBlobSize, kBlobSize);
        m_blob->lower();
    }
}

} // namespace ui
