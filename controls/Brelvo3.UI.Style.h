#pragma once
// Styles: one complete set of appearance values, the window part and one design-settings record
// per control kind. Three exist for the whole run: the standard style with the built-in values,
// and the warning and critical styles recoloured from it at start-up. The critical style is the
// dark look. The style file may afterwards overwrite all three.

#include "Brelvo3.UI.Controls.ButtonBar.Consts.h"
#include "Brelvo3.UI.Controls.Checkbox.Consts.h"
#include "Brelvo3.UI.Controls.Consts.h"
#include "Brelvo3.UI.Controls.MenuBar.Consts.h"
#include "Brelvo3.UI.Controls.NewsLabel.Consts.h"
#include "Brelvo3.UI.Controls.ProgressBar.Consts.h"
#include "Brelvo3.UI.Controls.StatusButton.Consts.h"
#include "Brelvo3.UI.Controls.Table.Consts.h"
#include "Brelvo3.UI.Controls.Wheel.Consts.h"
#include "Platform.DateUtils.h"

#include <array>
#include <functional>
#include <string>

struct TBrelvo3StyleWindow {
    double Width = 880;  // absolute
    double Height = 495; // absolute
    TColor BackgroundColor = 0xF5F5F0;
    TColor FontColor = 0x545252;
    std::string FontName = "Work Sans";

    int32_t WidthPixels() const { return AbsolutePixelsHorizontal(Width); }
    int32_t HeightPixels() const { return AbsolutePixels(Height); }
};

// The field names are the element names of the style file.
struct TBrelvo3Style {
    TBrelvo3StyleWindow Window;
    TBrelvoCheckboxDesignSettings Checkbox;
    TBrelvoProgresssBarDesignSettings ProgressBar;
    TBrelvoWheelDesignSettings Wheel;
    TBrelvoStatusButtonDesignSettings Status;
    TBrelvoButtonBarDesignSettings ButtonBar;
    TBrelvoMenuBarDesignSettings MenuBar;
    TBrelvoNewsLabelDesignSettings NewsLabel;
    TBrelvoTableDesignSettings Table;
    TBrelvoStatisticsOverviewDesignSettings StatisticsOverview;
    TBrelvoStatisticsHistoryDesignSettings StatisticsHistory;
    TBrelvoDrivePickerDesignSettings DrivePicker;
    TBrelvoOnAccessDialogDesignSettings OnAccessDialog;
};

// Five colours: 1 window background, 2 inactive parts, 3 lines and shadow, 4 text, 5 accent.
using TBrelvo3StylePalette = std::array<TColor, 5>;

extern const TBrelvo3StylePalette ColorsWarning;
extern const TBrelvo3StylePalette ColorsCritical;

// The standard style's built-in values (no start-up switch or date applied).
TBrelvo3Style BuiltInBrelvo3Style();

// A copy of `standard` recoloured with `palette`; sizes, modes and the remaining colours stay.
TBrelvo3Style DeriveBrelvo3Style(const TBrelvo3Style& standard,
                                 const TBrelvo3StylePalette& palette);

// The process-wide styles. The standard one holds the built-in values from the program's start;
// the unit's start-up applies the switches and the date, then derives the other two.
extern TBrelvo3Style Brelvo3Style;
extern TBrelvo3Style Brelvo3StyleWarning;
extern TBrelvo3Style Brelvo3StyleCritical;

// The local time the start-up's date rule reads; null restores the wall clock (tests).
void SetBrelvo3StyleClock(std::function<TDateTime()> clock);

// 24 to 31 December: the wheel gets its frosty shadow.
bool IsBetweenTheYears(TDateTime localTime);

// Start-up: the standard style gets its built-in values, then "debugrect" sets the debug
// rectangles, the date (or "betweentheyears") the frosty wheel shadow, and the warning and
// critical styles are derived; the critical menu bar shows the negative logo.
void InitializeBrelvo3UIStyle();
void FinalizeBrelvo3UIStyle();
