/*
 * Builds a page's top bar: a fixed-height row with a back button that calls the given callback and
 * a title that takes the remaining width. The title label draws its own text, elided at the right.
 * When the title is cut, it also sets the whole title as its tooltip. Titles are reduced to one
 * line before being shown, both at construction and in setTitle.
 */
#include "ui/flat_app_bar.h"

#include "theme/app_theme.h"
#include "theme/icons.h"
#include "ui/plain_text.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QToolButton>

namespace ui {

namespace {

// A title longer than the bar ends in an ellipsis instead of being cut
// mid-letter, and never widens the window; text() stays the whole title.
class AppBarTitle : public QLabel {
public:
    using QLabel::QLabel;

    // A minimum width of 1 means a long title never forces the bar, or the window, to grow wider.
    QSize minimumSizeHint() const override { return {1, QLabel::minimumSizeHint().height()}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        const QRect r = contentsRect();
        p.setFont(font());
        p.setPen(palette().color(foregroundRole()));
        const QString shown = fontMetrics().elidedText(text(), Qt::ElideRight, r.width());
        p.drawText(r, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
        // This runs on every paint, so the tooltip is set only when it actually changes: the full
        // title if cut, otherwise none.
        const QString tip = shown == text() ? QString() : text();
        if (toolTip() != tip)
            setToolTip(tip);
    }
};

} // namespace

FlatAppBar::FlatAppBar(const QString &title, std::function<void()> onBack, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("appBar"));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, theme::kBackground);
    setPalette(pal);
    setFixedHeight(56);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(8, 0, 16, 0);
    row->setSpacing(8);
    m_back = new QToolButton;
    m_back->setObjectName(QStringLiteral("backButton"));
    m_back->setIcon(icons::icon(QStringLiteral("arrow_back"), Qt::white, 24));
    m_back->setIconSize(QSize(24, 24));
    m_back->setAutoRaise(true);
    m_back->setToolTip(QStringLiteral("Zurück"));
    m_back->setAccessibleName(QStringLiteral("Zurück"));
    // The callback is moved into the slot and may be empty, in which case a click does nothing.
    connect(m_back, &QToolButton::clicked, this, [onBack = std::move(onBack)] {
        if (onBack)
            onBack();
    });
    row->addWidget(m_back);
    // oneLineText keeps the label to a single line, matching the single-line drawing in
    // paintEvent.
    m_title = new AppBarTitle(oneLineText(title));
    m_title->setObjectName(QStringLiteral("appBarTitle"));
    m_title->setProperty("textStyle", QStringLiteral("titleLarge"));
    // Stretch 1 gives the title all width the back button leaves.
    row->addWidget(m_title, 1);
}

void FlatAppBar::setTitle(const QString &title)
{
    m_title->setText(oneLineText(title));
}

} // namespace ui
