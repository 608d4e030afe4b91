#pragma once
// The product window with its start screen against a fake breach service.

#include "Brelvo3.UI.Controls.Wheel.h"
#include "Brelvo3.UI.Frame.Manual.h"
#include "Helmvane.UI.Form.h"
#include "Helmvane.UI.Frame.Main.h"
#include "Kalvum.ResourceStrings.h"
#include "Platform.Gui.Application.h"
#include "Platform.Gui.DarkMode.h"
#include "ScreensTestSupport.h"

#include <QApplication>
#include <chrono>
#include <thread>

class TStartScreenTest : public TScreensTest {
protected:
    void SetUp() override {
        TScreensTest::SetUp();
        InitializeBrelvo3UIFrameManual();
        InitializeHelmvaneUIFrameMain();
        InitializeHelmvaneUIForm();
        SetSystemDarkModeOverride(false);
    }
    void TearDown() override {
        SetApplicationMainForm(nullptr);
        Form.reset();
        SetSystemDarkModeOverride(std::nullopt);
        ResetTranslations();
        TScreensTest::TearDown();
    }

    // The list of all breaches the fake service answers: two breaches, 1.234 + 5.678 accounts,
    // "Beta" modified last. Both dates lie before the stored ones, so no account is asked again.
    void ServeTwoBreaches() {
        Service.Answer(AllBreaches, 200,
                       Answer({Breach("Alpha", "2019-01-01", "2020-01-01T00:00:00Z", 1234),
                               Breach("Beta", "2019-02-01", "2021-06-01T08:30:00Z", 5678)}));
    }

    // The product window, shown as the application's main form, its start screen open.
    TFormBrelvo3Helmvane& ShowForm() {
        Form = std::make_unique<TFormBrelvo3Helmvane>();
        SetApplicationMainForm(Form.get());
        Form->show();
        // The start screen reads the accounts once its wheel has been painted, and fills the
        // statistics once the list has come.
        for (int i = 0; i < 500 && StatisticsRows()[0][1] == "?"; ++i) {
            QApplication::processEvents(QEventLoop::AllEvents, 10);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        WaitForAnswers();
        return *Form;
    }
    TFrameBrelvo3Helmvane* StartScreen() const {
        return Form ? dynamic_cast<TFrameBrelvo3Helmvane*>(Form->MainFrame()) : nullptr;
    }
    std::vector<std::vector<std::string>> StatisticsRows() const {
        THelmvaneStatusTable* table = StartScreen()->GetStatusTable();
        return Rows(*table->Data().GetCategory(0));
    }

    std::unique_ptr<TFormBrelvo3Helmvane> Form;
};
