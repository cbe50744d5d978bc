// The floor of any Qt Widgets program of this kind: an empty window of the game's client size
// with one label in Japanese, so that a Japanese face is loaded as well. The start-up benchmark
// measures the game against it.
#include <QApplication>
#include <QLabel>
#include <QWidget>

int main(int argc, char **argv) {
    QApplication application(argc, argv);
    QWidget window;
    window.setFixedSize(663, 481);
    QLabel label(QStringLiteral("パズルゲーム　ゾボ"), &window);
    label.move(24, 24);
    window.show();
    return QApplication::exec();
}
