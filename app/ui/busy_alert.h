#pragma once
// An alert whose confirm action runs for a while: its confirm button shows
// the small spinner and the other buttons are disabled until the action
// ends; held open, a tap beside or Escape does not close it meanwhile.

#include "ui/overlays.h"
#include "ui/spinner.h"

#include <QColor>
#include <QObject>
#include <QPointer>

namespace ui {


class BusyAlert : public QObject {
    Q_OBJECT
public:
    // Puts a BusyButton (same name, label and look) in place of the open
    // alert's confirm button; keepBackground stays the button's colour while
    // busy. Lives as long as the alert (null after it); null when there is none.
    static QPointer<BusyAlert> attach(const Dialog &dialog, const QColor &keepBackground = {}, bool holdOpen = true);

    void setBusy(bool busy);
    bool isBusy() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    BusyAlert(QWidget *layer, BusyButton *confirm, bool holdOpen);
    QPointer<BusyButton> m_confirm;
    bool m_holdOpen;
};

} // namespace ui
