#pragma once

#include "theme/app_theme.h"

#include <QMargins>
#include <QWidget>

class QScrollArea;

namespace ui {

class BlobBackground;

// The page of the sign-in screens: the column centred, at most maxWidth wide,
// scrollable when the window is too low; optionally the accent blob behind it
// at the top right corner (260 wide, 60 beyond the top and the right edge).
class CenteredPage : public QWidget {
    Q_OBJECT
public:
    CenteredPage(QWidget *column, bool withBlob, int maxWidth = theme::kFormColumn, QMargins margins = {24, 32, 24, 32},
                 QWidget *parent = nullptr);
    QScrollArea *scrollArea() const { return m_scroll; }
    QWidget *column() const { return m_column; }

    static constexpr int kBlobSize = 260;
    static constexpr int kBlobOverhang = 60;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QWidget *m_column;
    QScrollArea *m_scroll;
    BlobBackground *m_blob = nullptr;
};

} // namespace ui
