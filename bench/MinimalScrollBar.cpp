// The floor of a drag's cost: the least a Qt 6 Widgets program does for one
// horizontal scroll bar of a volume strip's size (78 x 25 pixels) moved by
// the keys. bench/drag_cost.sh types the same keys into it and into the
// program, side by side in one run. The range is the volume bars' (-20 to
// 0), it starts at the default step -13, and it has the keyboard focus, so
// the arrow keys move it as they move the program's focused bar.

#include <QApplication>
#include <QScrollBar>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QWidget window;
    window.setWindowTitle("minimal scroll bar");
    window.setFixedSize(176, 48);
    auto* bar = new QScrollBar(Qt::Horizontal, &window);
    bar->setGeometry(97, 12, 78, 25);
    bar->setRange(-20, 0);
    bar->setPageStep(2);
    bar->setSingleStep(1);
    bar->setValue(-13);
    bar->setFocusPolicy(Qt::StrongFocus);
    bar->setFocus();
    window.show();
    return QApplication::exec();
}
