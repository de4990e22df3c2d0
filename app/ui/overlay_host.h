#pragma once
// Internals shared by the overlays: the modal layer over the window and the
// registry of open dialogs.

#include "ui/overlays.h"

#include <QFrame>
#include <QPointer>
#include <QWidget>

namespace ui::detail {

// Covers the whole overlay parent and follows its size; dims what is behind
// it and holds one content box, centred or at the bottom.
class ModalLayer : public QWidget {
    Q_OBJECT
public:
    enum class Placement { Center, Bottom };

    ModalLayer(QWidget *parent, Placement placement, bool dismissible);
    void setContent(QWidget *content, int maxWidth);
    QWidget *content() const { return m_content; }
    bool isDismissible() const { return m_dismissible; }
    void setDismissible(bool dismissible) { m_dismissible = dismissible; }
    void relayout();

signals:
    void tappedOutside();
    void escapePressed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    // Tab stays inside the dialog.
    bool focusNextPrevChild(bool next) override;

private:
    QPointer<QWidget> m_previousFocus;
    Placement m_placement;
    bool m_dismissible;
    int m_maxWidth = 400;
    QPointer<QWidget> m_content;
};

// Opens a modal layer with content and registers its handle. The layer is
// dismissed by a tap beside it (and Escape) when dismissible.
Dialog openModal(QWidget *content, ModalLayer::Placement placement, bool dismissible, int maxWidth,
                 bool loading = false);

// Keeps toasts and snackbars above every dialog.
void raiseFloating();

// Box widths by window width.
int dialogWidth(QWidget *parent, int preferred);

} // namespace ui::detail
