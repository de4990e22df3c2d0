#pragma once

#include <QFrame>
#include <QMargins>

// A card of the full available width, 16 from the left and right edges,
// with the padding inside.
class InsetCard : public QWidget {
    Q_OBJECT
public:
    explicit InsetCard(QWidget *child, const QMargins &padding = QMargins(16, 16, 16, 16),
                       QWidget *parent = nullptr);
    QWidget *child() const { return m_child; }
    QFrame *card() const { return m_card; }

private:
    QWidget *m_child;
    QFrame *m_card;
};
