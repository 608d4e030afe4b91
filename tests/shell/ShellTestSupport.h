#pragma once
// A small stand-in for the frames window: it opens frames through the frame cache and keeps the
// frame stack the way the real window does, without bars, so the frame base is tested alone.

#include "Brelvo3.UI.Frame.Base.h"
#include "Brelvo3.UI.Style.FormHelper.h"
#include "Brelvo3.UI.Style.h"
#include "Platform.Gui.Application.h"
#include "Platform.Gui.Colors.h"

#include <QWidget>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <mutex>
#include <string>
#include <thread>

class TStandInWindow : public QWidget {
public:
    static constexpr int BottomSpacing = 42;

    TStandInWindow() { resize(880, 495); }

    TBrelvo3Frame* Open(const TBrelvo3FrameClass& frameClass, QAction* caller = nullptr,
                        bool showPageView = true, TBrelvo3FrameParameters* parameters = nullptr) {
        return Open(FrameCache().GetOrCreateFrame(frameClass, this), caller, showPageView,
                    parameters);
    }

    TBrelvo3Frame* Open(TBrelvo3Frame* frame, QAction* caller, bool showPageView,
                        TBrelvo3FrameParameters* parameters) {
        if (!frame)
            return nullptr;
        try {
            const TBrelvo3FrameClass* previous = nullptr;
            if (CurrentFrame) {
                CurrentFrame->setVisible(false);
                previous = &CurrentFrame->ClassType();
            }
            if (parameters) {
                if (!frame->Parameters) {
                    const auto* parametersClass =
                        FindFrameParametersClass(parameters->ClassType().ClassName());
                    if (!parametersClass)
                        throw std::runtime_error("class not registered");
                    frame->Parameters = parametersClass->Create();
                }
                frame->Parameters->AssignParameters(*parameters);
            }
            frame->SetParent(this);
            frame->SetBounds(0, 0, width(), height() - BottomSpacing);
            frame->setVisible(true);
            frame->CallerAction = caller;
            CurrentFrame = frame;
            frame->OnFrameChangeRequest = [this](const TBrelvo3FrameClass* c, bool,
                                                 TBrelvo3FrameParameters* p) {
                if (c)
                    Open(*c, nullptr, true, p);
            };
            frame->OnFrameCloseRequest = [this](TBrelvo3Frame*) { Back(); };
            if (FrameStack().Peek() != frame) {
                frame->PageViewShown = showPageView;
                FrameStack().Push(frame);
            }
            if (frame->Parameters)
                frame->DoParametersAssigned();
            frame->DoFrameOpened(previous);
            AssignNewStyle(frame, *Style);
        } catch (const std::exception&) {
            // The real window logs the error and puts its previous state back; the frame
            // tests that use this stand-in open no screen that fails.
        }
        return frame;
    }

    void Back() {
        if (FrameStack().Count() <= 1)
            return;
        FrameStack().Pop();
        if (TBrelvo3Frame* top = FrameStack().Peek())
            Open(top, nullptr, top->PageViewShown, nullptr);
    }

    // Restyles the whole window, as a change of the dark-mode choice does.
    void SetStyle(const TBrelvo3Style& style) {
        Style = &style;
        AssignNewStyle(this, style);
    }

    TBrelvo3Frame* CurrentFrame = nullptr;
    const TBrelvo3Style* Style = &Brelvo3Style;
};

// Ends the test program when the steps in its scope do not come back in time, so a freeze of the
// main thread fails the test instead of hanging the run.
class TWatchdog {
public:
    TWatchdog(std::chrono::seconds limit, std::string what)
        : FWhat(std::move(what)), FThread([this, limit] {
              std::unique_lock lock(FLock);
              if (!FDone.wait_for(lock, limit, [this] { return FFinished; })) {
                  std::fprintf(stderr, "Froze for more than %lld s: %s\n",
                               static_cast<long long>(limit.count()), FWhat.c_str());
                  std::_Exit(3);
              }
          }) {}
    ~TWatchdog() {
        {
            std::lock_guard lock(FLock);
            FFinished = true;
        }
        FDone.notify_one();
        FThread.join();
    }
    TWatchdog(const TWatchdog&) = delete;
    TWatchdog& operator=(const TWatchdog&) = delete;

private:
    std::string FWhat;
    std::mutex FLock;
    std::condition_variable FDone;
    bool FFinished = false;
    std::thread FThread;
};

// Starts the styles (on a fixed date, so the wheel never turns frosty) and the frame base for
// each test, and drops the frame lists afterwards.
class TFrameTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetBrelvo3StyleClock([] { return 45000.5; }); // 15 March 2023
        InitializeBrelvo3UIStyle();
        InitializeBrelvo3UIFrameBase();
        FMainWindowColor = MainWindowColor();
    }
    void TearDown() override {
        FinalizeBrelvo3UIFrameBase();
        SetBrelvo3StyleClock(nullptr);
        SetApplicationMainForm(nullptr);
        SetMainWindowColor(FMainWindowColor);
    }

private:
    TColor FMainWindowColor = 0;
};
