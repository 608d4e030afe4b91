#pragma once
// The settings screen over a real settings store in a temporary home: the registry store, or in
// portable mode "Brelvo3.ini" beside the executable. Tests run once per storage.

#include "../foundation/SettingsTestSupport.h"
#include "Brelvo3.Settings.UI.h"
#include "Brelvo3.UI.Form.Base.h"
#include "Brelvo3.UI.Frame.Setting.h"
#include "Platform.Gui.DarkMode.h"
#include "Platform.IniFiles.h"
#include "ShellTestSupport.h"

#include <QApplication>
#include <QMouseEvent>
#include <string>

// The family's window with the settings screen as its start screen.
class TSettingsWindow : public TBrelvo3FramesForm {
public:
    struct TClass : TBrelvo3FramesFormClassOf<TSettingsWindow, TBrelvo3FramesForm> {
        const TBrelvo3FrameClass* AppMainFrame() const override {
            return &TFrameBrelvo3Setting::Class();
        }
    };
    static const TClass& Class() {
        static const TClass descriptor;
        return descriptor;
    }
    TSettingsWindow() : TBrelvo3FramesForm(Class()) {}
};

enum class TSettingsStorage { Registry, Portable };

inline std::string StorageName(const ::testing::TestParamInfo<TSettingsStorage>& info) {
    return info.param == TSettingsStorage::Registry ? "Registry" : "Portable";
}

class TSettingScreenTest : public TSettingsTest,
                           public ::testing::WithParamInterface<TSettingsStorage> {
protected:
    void SetUp() override {
        TSettingsTest::SetUp();
        if (GetParam() == TSettingsStorage::Portable)
            UsePortableMode();
        SetBrelvo3StyleClock([] { return 45000.5; });
        InitializeBrelvo3UIStyle();
        InitializeBrelvo3UIFrameBase();
        InitializeBrelvo3UIFrameSetting();
        InitializeBrelvo3SettingsUI();
        FMainWindowColor = MainWindowColor();
    }
    void TearDown() override {
        FinalizeBrelvo3SettingsUI();
        FinalizeBrelvo3UIFrameSetting();
        FinalizeBrelvo3UIFrameBase();
        SetBrelvo3StyleClock(nullptr);
        SetApplicationMainForm(nullptr);
        SetMainWindowColor(FMainWindowColor);
        SetSystemDarkModeOverride(std::nullopt);
        TSettingsTest::TearDown();
    }

    bool Portable() const { return GetParam() == TSettingsStorage::Portable; }

    // The stored text of a setting, as the active storage holds it ("" when absent): the
    // registry's integer in decimal, or the INI file's text.
    std::string Stored(const std::string& section, const std::string& name) const {
        if (Portable())
            return TMemIniFile(Brelvo3IniFileName()).ReadString(section, name, "");
        TRegistry reg;
        if (!reg.OpenKeyReadOnly(std::string(TBrelvo3Setting::BasePath) + section) ||
            !reg.ValueExists(name))
            return "";
        return std::to_string(reg.ReadInteger(name));
    }

    // Writes an integer as another program would, into the active storage.
    void Store(const std::string& section, const std::string& name, int32_t value) const {
        if (Portable()) {
            TMemIniFile ini(Brelvo3IniFileName());
            ini.WriteInteger(section, name, value);
            ini.UpdateFile();
            return;
        }
        TRegistry reg;
        ASSERT_TRUE(reg.OpenKey(std::string(TBrelvo3Setting::BasePath) + section, true));
        reg.WriteInteger(name, value);
    }

    // The settings screen opened in a stand-in window that is shown and is the main window (the
    // tables paint the main window's background).
    static TFrameBrelvo3Setting* OpenScreen(TStandInWindow& window) {
        SetApplicationMainForm(&window);
        window.show();
        auto* frame =
            static_cast<TFrameBrelvo3Setting*>(window.Open(TFrameBrelvo3Setting::Class()));
        QApplication::processEvents();
        return frame;
    }

    // Releases the mouse over the middle of `column` of the row, as a click ends.
    static void ReleaseOver(TBrelvo3SettingsTable& table, TBrelvo3TableDataEntry& row,
                            int32_t column) {
        const TBrelvo3TableColumnHeader& header = *table.Headers().GetHeader(column);
        const double ratio = table.DevicePixelRatio();
        const QPointF at((header.Left + header.Width / 2.0) / ratio,
                         ((row.Bounds.Top + row.Bounds.Bottom) / 2.0 - table.LayerScrollOffset()) /
                             ratio);
        QMouseEvent release(QEvent::MouseButtonRelease, at, table.mapToGlobal(at), Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(&table, &release);
    }

private:
    TColor FMainWindowColor = 0;
};
