// The baseline of the start and memory figures: the least a Qt Widgets
// program shows, a main window with a label, built like the product.

#include <QApplication>
#include <QLabel>
#include <QMainWindow>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QMainWindow window;
    auto *label = new QLabel(QStringLiteral("Anmelden"));
    label->setObjectName(QStringLiteral("bareLabel"));
    label->setAlignment(Qt::AlignCenter);
    window.setCentralWidget(label);
    window.resize(1280, 860);
    window.show();
    return app.exec();
}
