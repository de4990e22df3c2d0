#pragma once
// The user's card at the right of the dashboard header: avatar and full
// name; a tap opens the profile.

#include "widget/tap_area.h"

#include <QImage>

namespace ui {
class ElidedLabel;
class Spinner;
class IconLabel;
} // namespace ui

// The avatar of the card: 42 by 38 with corners of 20, a progress indicator
// while it loads and a warning icon when it can't be loaded.
class ProfileCardAvatar : public QWidget {
    Q_OBJECT
public:
    enum class State { Loading, Image, Failed };
    explicit ProfileCardAvatar(QWidget *parent = nullptr);
    void setUrl(const QString &url);
    State state() const { return m_state; }
    QSize sizeHint() const override { return {42, 38}; }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    void setState(State state);

    QString m_url;
    QImage m_image;
    State m_state = State::Failed;
    int m_generation = 0;
    ui::Spinner *m_spinner;
    ui::IconLabel *m_warning;
};

class ProfileCard : public TapArea {
    Q_OBJECT
public:
    explicit ProfileCard(QWidget *parent = nullptr);
    ProfileCardAvatar *avatar() const { return m_avatar; }
    ui::ElidedLabel *nameLabel() const { return m_name; }

private:
    void refresh();

    ProfileCardAvatar *m_avatar;
    ui::ElidedLabel *m_name;
};
