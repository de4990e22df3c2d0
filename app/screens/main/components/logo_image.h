#pragma once

#include <QImage>
#include <QWidget>

// The product logo at a fixed height: the image asset
// ":/assets/images/logo.png" when the build ships one, else the drawn mark.
class LogoImage : public QWidget {
    Q_OBJECT
public:
    static const QString kAsset;

    explicit LogoImage(int height, QWidget *parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    int m_height;
    QImage m_image;
};
