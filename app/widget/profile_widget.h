/*
 * Declares the two avatar widgets and the sizes they share. kAvatarSize fixes the circle's
 * diameter, the minimum height and the size hints of both classes. kBadgeSize is the square
 * ProfileWidget paints its badge in. ProfileWidget holds the tap callback, the editing flag that
 * picks the badge icon, and the loaded image, while ProfileFileWidget holds only its image.
 */
#pragma once

#include <QImage>
#include <QWidget>

#include <functional>

// The circular avatar with its edit badge; a tap on the image runs onTap.
class ProfileWidget : public QWidget {
    Q_OBJECT
public:
    static constexpr int kAvatarSize = 120;
    // 36 plus two 3 px rings gives 42, which fits a 20 px icon with room around it.
    static constexpr int kBadgeSize = 36 + 2 * 3; // 8 + 20 + 8, ringed by 3

    ProfileWidget(const QString &imageUrl, bool editing, std::function<void()> onTap, QWidget *parent = nullptr);

    QRect avatarRect() const;
    QRect badgeRect() const;
    QString badgeIcon() const;
    bool hasImage() const { return !m_image.isNull(); }

    QSize sizeHint() const override { return {kAvatarSize, kAvatarSize}; }
    // The minimum equals the preferred size, so layouts never squeeze the avatar below 120 by 120.
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QString m_url;
    bool m_editing;
    std::function<void()> m_onTap;
    QImage m_image;
    // Set by a left press inside the avatar, cleared on every release.
    bool m_pressed = false;
};

// The same circle, from a local image file; no badge, no action.
class ProfileFileWidget : public QWidget {
    Q_OBJECT
public:
    explicit ProfileFileWidget(const QString &filePath, QWidget *parent = nullptr);
    QRect avatarRect() const;
    bool hasImage() const { return !m_image.isNull(); }

    QSize sizeHint() const override { return {ProfileWidget::kAvatarSize, ProfileWidget::kAvatarSize}; }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QImage m_image;
};
