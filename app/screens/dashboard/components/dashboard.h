#pragma once
// The overview: "ÜBERSICHT" and the four tiles in a grid shaped by the
// width class and the window width.

#include <QWidget>

class FileInfoCardGridView;
class Responsive;

class Dashboard : public QWidget {
    Q_OBJECT
public:
    explicit Dashboard(QWidget *parent = nullptr);

    struct Shape {
        int crossAxisCount;
        double childAspectRatio;
    };
    // The grid's shape for a window width.
    static Shape shapeFor(int windowWidth);

    // The grid of the width class shown now.
    FileInfoCardGridView *currentGrid() const;

private:
    void updateShapes();

    Responsive *m_responsive;
    FileInfoCardGridView *m_mobile;
    FileInfoCardGridView *m_tablet;
    FileInfoCardGridView *m_desktop;
};
