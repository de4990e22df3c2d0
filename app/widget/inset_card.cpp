#include "widget/inset_card.h"

#include <QVBoxLayout>

InsetCard::InsetCard(QWidget *child, const QMargins &padding, QWidget *parent) : QWidget(parent), m_child(child)
{
    setObjectName(QStringLiteral("insetCard"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(16, 0, 16, 0);
    m_card = new QFrame;
    m_card->setObjectName(QStringLiteral("insetCardBox"));
    m_card->setProperty("role", "card");
    auto *inner = new QVBoxLayout(m_card);
    // The style sheet's 2 px border already insets the contents; the padding
    // counts from the card's outer edge.
    inner->setContentsMargins(padding - QMargins(2, 2, 2, 2));
    if (child)
        inner->addWidget(child);
    outer->addWidget(m_card);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}
