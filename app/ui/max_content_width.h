#pragma once

#include "theme/app_theme.h"

#include <QWidget>

namespace ui {

// Centres its child and limits its width; a narrower space gives the child
// all of it.
class MaxContentWidth : public QWidget {
    Q_OBJECT
public:
    MaxContentWidth(QWidget *child, int maxWidth = theme::kFormColumn, QWidget *parent = nullptr);
    QWidget *child() const { return m_child; }
    int maxWidth() const { return m_maxWidth; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool event(QEvent *event) override;

private:
    QWidget *m_child;
    int m_maxWidth;
};

} // namespace ui
