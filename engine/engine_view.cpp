/*
 * Hosts one root widget that fills the view. The constructor sets up a vertical layout with no
 * margins or spacing, and setRootWidget empties that layout and installs the new root.
 */
#include "engine_view.h"

#include <QVBoxLayout>

namespace engine {

EngineView::EngineView(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("engineView"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
}

void EngineView::setRootWidget(QWidget *root)
{
    auto *box = layout();
    while (QLayoutItem *item = box->takeAt(0)) {
        // The new root may already be the current child; it is kept and re-added below, while
        // every other old widget is deleted later. A null root leaves the view empty.
        if (QWidget *old = item->widget(); old && old != root)
            old->deleteLater();
        delete item;
    }
    if (root) {
        root->setParent(this);
        box->addWidget(root);
        root->show();
    }
}

} // namespace engine
