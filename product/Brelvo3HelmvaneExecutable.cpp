#include "Brelvo3HelmvaneExecutable.h"

#include "Brelvo.UpgradeCheck.h"
#include "Brelvo3.Logging.h"
#include "Brelvo3.UI.Controls.Wheel.h"
#include "Brelvo3.Units.h"
#include "Helmvane.Controller.Direct.h"
#include "Helmvane.UI.Form.h"
#include "Helmvane.UI.Frame.Main.h"
#include "Kalvum.ResourceStrings.h"
#include "Platform.Exceptions.h"
#include "Platform.Files.h"
#include "Platform.Gui.Application.h"
#include "Platform.Gui.Dialogs.h"
#include "Platform.Gui.Hooks.h"
#include "Platform.Gui.Signals.h"
#include "Platform.Gui.SingleInstance.h"
#include "Platform.MainThread.h"
#include "Platform.Process.h"

#include <QApplication>
#include <QLocale>
#include <QTimer>
#include <cstdio>
#include <iostream>
#include <memory>

namespace {

// Start-up measurement: with BRELVO_REPORT_FIRST_PAINT set, the program writes "painted" to
// standard output once the first frame with the start screen's wheel has been painted, and ends
// once the work queued by then (the start screen reading the accounts) is done.
class TReportFirstPaint : public QObject {
public:
    void LoopStarted() {
        FLoopRunning = true;
        if (FReported)
            QuitAfterQueuedWork();
    }
    // After an event at nesting `depth` was delivered: the frame is complete once the event
    // that led to the wheel's paint (an update request, an expose, a repaint from a handler) has
    // been handled, which flushes it.
    void Delivered(QEvent::Type type, int depth) {
        if (!FPainted || FReported || type == QEvent::Paint || depth >= FPaintDepth)
            return;
        FReported = true;
        std::fputs("painted\n", stdout);
        std::fflush(stdout);
        if (FLoopRunning)
            QuitAfterQueuedWork();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (FPainted || event->type() != QEvent::Paint || !dynamic_cast<TBrelvo3Wheel*>(watched))
            return false;
        for (QWidget* w = static_cast<QWidget*>(watched); w; w = w->parentWidget())
            if (dynamic_cast<TFrameBrelvo3Helmvane*>(w)) {
                FPainted = true;
                FPaintDepth = Depth ? *Depth : 0;
                break;
            }
        return false;
    }

private:
    // The saved list of all breaches and the accounts' cache files, read on workers, count as
    // such work.
    static void QuitAfterQueuedWork() {
        QTimer::singleShot(0, qApp, [] {
            const TBrelvo3HelmvaneController* controller = ExistingHelmvaneController();
            if (controller &&
                (controller->SavedListUnderWay() || controller->CachedAnswersUnderWay())) {
                QTimer::singleShot(2, qApp, [] { QuitAfterQueuedWork(); });
                return;
            }
            QCoreApplication::quit();
        });
    }

public:
    // The application's count of events being delivered.
    const int* Depth = nullptr;

private:
    bool FPainted = false;
    bool FReported = false;
    bool FLoopRunning = false;
    int FPaintDepth = 0;
};

// The application object: events are delivered through the trap.
class TBrelvo3Application : public QApplication {
public:
    using QApplication::QApplication;

    bool notify(QObject* receiver, QEvent* event) override {
        const QEvent::Type type = event->type();
        ++Depth;
        const bool result = Trap.Deliver([&] { return QApplication::notify(receiver, event); });
        --Depth;
        if (FirstPaint)
            FirstPaint->Delivered(type, Depth + 1);
        return result;
    }

    TEventExceptionTrap Trap;
    TReportFirstPaint* FirstPaint = nullptr;
    int Depth = 0;
};

} // namespace

bool TEventExceptionTrap::Deliver(const std::function<bool()>& deliver) noexcept {
    try {
        return deliver();
    } catch (...) {
        if (!FPending) {
            FPending = std::current_exception();
            QCoreApplication::exit(1);
        }
        return false;
    }
}

void TEventExceptionTrap::RethrowPending() {
    if (!FPending)
        return;
    std::exception_ptr pending = std::move(FPending);
    FPending = nullptr;
    std::rethrow_exception(pending);
}

TLocalizeLanguage ChooseLanguage(const std::function<std::string(const std::string&)>& environment,
                                 const std::vector<std::string>& arguments) {
    TLocalizeLanguage result;
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        result.Language = environment(name);
        if (!result.Language.empty())
            break;
    }
    result.Fallback = result.Language.substr(0, 2);
    for (size_t i = 0; i + 1 < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (argument == "--LANG" || argument == "-l" || argument == "--lang")
            result.Language = arguments[i + 1];
    }
    return result;
}

std::vector<TLocalizeCatalogue> LocalizeCatalogues(const std::string& folder,
                                                   const TLocalizeLanguage& language) {
    std::vector<TLocalizeCatalogue> result;
    const struct {
        const char* Pattern;
        const char* UnitName;
    } catalogues[] = {{"lclstrconsts.%s.po", "LCLStrConsts"}, {"Brelvo3Helmvane.%s.po", ""}};
    for (const auto& catalogue : catalogues) {
        // The fallback first, so the full code's translations override it.
        for (const std::string* code : {&language.Fallback, &language.Language}) {
            if (code->empty())
                continue;
            std::string name = catalogue.Pattern;
            name.replace(name.find("%s"), 2, *code);
            const std::string fileName = folder + name;
            const bool repeated = !result.empty() && result.back().FileName == fileName;
            if (!repeated && FileExists(fileName))
                result.push_back({fileName, catalogue.UnitName});
        }
    }
    return result;
}

void Localize() {
    const TLocalizeLanguage language = ChooseLanguage(
        [](const std::string& name) { return GetEnvironmentVariable(name); }, ProcessArguments());
    for (const TLocalizeCatalogue& catalogue :
         LocalizeCatalogues(ExecutableFolder() + "locale/", language))
        TranslateResourceStrings(catalogue.FileName, catalogue.UnitName);
    // Dates on the screens speak the chosen language too, not the environment's when the
    // command line chose another ("de_DE.UTF-8" and "de" both name German).
    const QLocale chosen(QString::fromStdString(language.Language));
    if (!language.Language.empty() && chosen.language() != QLocale::C)
        QLocale::setDefault(chosen);
}

int RunGuarded(const std::function<int()>& body, std::ostream& errors) {
    std::string message;
    try {
        return body();
    } catch (const std::exception& e) {
        message = ExceptionClassName(e) + ": " + e.what();
        try {
            if (TBrelvo3Logger* logger = Brelvo3Logger())
                logger->LogExceptionToLogFile(e, "Brelvo3HelmvaneExecutable");
        } catch (...) {
            // The message on standard error still tells what happened.
        }
    } catch (...) {
        message = "unknown exception";
        try {
            if (TBrelvo3Logger* logger = Brelvo3Logger())
                logger->LogExceptionToLogFile(Exception(message), "Brelvo3HelmvaneExecutable");
        } catch (...) {
        }
    }
    errors << "Brelvo Helmvane stopped after an error: " << message << std::endl;
    return 1;
}

void TellAlreadyRunning(std::ostream& errors) {
    static const TResourceString& text = ResourceString(
        "Brelvo3HelmvaneExecutable.rsAlreadyRunning", "Brelvo Helmvane is already running.");
    errors << text.Text() << std::endl;
    ShowMessage(text.Text());
}

int RunBrelvo3Helmvane(int argc, char** argv) {
    MarkMainThread();
    SetCommandLine(argc, argv);
    // The control kit's units register fonts and read resources, which needs the application.
    TBrelvo3Application app(argc, argv);
    QApplication::setApplicationName("Brelvo Helmvane");
    InstallGuiHooks();
    // A log-out or Ctrl+C ends the program as closing its window does, so the units finish and
    // the controller stores its date.
    bool terminating = false;
    InstallTerminationSignals([&terminating](int) {
        terminating = true;
        if (QWidget* window = ApplicationMainForm())
            window->close();
        // Also ends the loop of a dialog that is open.
        QCoreApplication::exit(0);
    });
    std::unique_ptr<TInstanceLock> instanceLock;
    const int result = RunGuarded(
        [&app, &terminating, &instanceLock, argc, argv] {
            InitializeUnits();
            Localize();
            SetApplicationTitle("Brelvo Helmvane");
            // A second copy hands its command line to the running one and ends: two copies
            // writing the same settings and cache files would lose each other's changes. The
            // lock is held until the units have finished.
            const std::string name = TFormBrelvo3Helmvane::Class().IPCServerName();
            instanceLock = std::make_unique<TInstanceLock>(name);
            switch (StartInstance(*instanceLock, name,
                                  std::vector<std::string>(argv + 1, argv + argc))) {
            case TInstanceStart::isFirst:
                break;
            case TInstanceStart::isHandedOver:
                return 0;
            case TInstanceStart::isNotHandedOver:
                TellAlreadyRunning(std::cerr);
                return 1;
            }
            if (!instanceLock->Locked())
                if (TBrelvo3Logger* logger = Brelvo3Logger())
                    logger->LogLine("The single-instance lock " + TInstanceLock::Path(name) +
                                    " cannot be used; starting without it.");
            // Qt scales every window by the screen's pixels per inch on its own.
            TFormBrelvo3Helmvane window;
            SetApplicationMainForm(&window);
            std::unique_ptr<TReportFirstPaint> reportFirstPaint;
            if (!GetEnvironmentVariable("BRELVO_REPORT_FIRST_PAINT").empty()) {
                reportFirstPaint = std::make_unique<TReportFirstPaint>();
                app.installEventFilter(reportFirstPaint.get());
                app.FirstPaint = reportFirstPaint.get();
                reportFirstPaint->Depth = &app.Depth;
                QTimer::singleShot(0, [&] { reportFirstPaint->LoopStarted(); });
            }
            window.show();
            const int status = terminating ? 0 : QApplication::exec();
            // However the loop ended (the window closed, an event failed, a signal came before it
            // ran), a copy started from now on waits for this one to end: it does not hand its
            // command line to a run that is ending, while the workers below stop.
            window.UniqueInstance()->SetEnabled(false);
            app.FirstPaint = nullptr;
            SetApplicationMainForm(nullptr);
            // Workers must not reach the window once the loop has ended.
            StopUpgradeThreads();
            app.Trap.RethrowPending();
            return status;
        },
        std::cerr);
    // After an error too: the units started so far, in reverse order.
    FinalizeUnits();
    instanceLock.reset();
    // A signal from here to the exit (a second one of a log-out, Ctrl+C pressed again) lets
    // the end run on: the run has stored what it stores.
    IgnoreTerminationSignals();
    RemoveGuiHooks();
    return result;
}
