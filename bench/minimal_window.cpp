// The floor of the start-up benchmark: a Qt Widgets program that shows one window of the
// product's size, writes "painted" to standard output once its first frame is painted, and ends.

#include <QApplication>
#include <QPainter>
#include <QTimer>
#include <QWidget>
#include <cstdio>

namespace {

class TWindow : public QWidget {
public:
    bool Painted = false;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), QColor(0xF0, 0xF5, 0xF5));
        painter.drawText(rect(), Qt::AlignCenter, "Brelvo Helmvane");
        if (!Painted) {
            Painted = true;
            QTimer::singleShot(0, [] {
                std::fputs("painted\n", stdout);
                std::fflush(stdout);
                QCoreApplication::quit();
            });
        }
    }
};

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    TWindow window;
    window.resize(880, 495);
    window.show();
    return QApplication::exec();
}
