#include "Brelvo3HelmvaneExecutable.h"

#include "Brelvo.UpgradeCheck.h"
#include "Brelvo3.Units.h"
#include "Platform.Gui.Application.h"
#include "Platform.Gui.Hooks.h"
#include "Platform.MainThread.h"
#include "Platform.Process.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

namespace {

// Stand-in for the product window until its screens exist.
class TPlaceholderWindow : public QWidget {
public:
    TPlaceholderWindow() {
        setWindowFlag(Qt::FramelessWindowHint);
        setWindowTitle("Brelvo Helmvane");
        const double scale = logicalDpiY() / 96.0;
        setFixedSize(qRound(880 * scale), qRound(495 * scale));
        QPalette p = palette();
        p.setColor(QPalette::Window, QColor(0xF0, 0xF5, 0xF5)); // $F5F5F0 as $BBGGRR
        setPalette(p);
        setAutoFillBackground(true);
    }

protected:
    void keyPressEvent(QKeyEvent* event) override {
        if (event->key() == Qt::Key_Escape)
            close();
        else
            QWidget::keyPressEvent(event);
    }
};

} // namespace

int RunBrelvo3Helmvane(int argc, char** argv) {
    MarkMainThread();
    SetCommandLine(argc, argv);
    int result = 0;
    {
        // The control kit's units register fonts and read resources, which needs the application.
        QApplication app(argc, argv);
        QApplication::setApplicationName("Brelvo Helmvane");
        InstallGuiHooks();
        InitializeUnits();
        {
            TPlaceholderWindow window;
            SetApplicationMainForm(&window);
            window.show();
            result = QApplication::exec();
            // Workers must not reach the window once the loop has ended.
            StopUpgradeThreads();
        }
        FinalizeUnits();
        RemoveGuiHooks();
    }
    return result;
}
