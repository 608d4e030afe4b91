/*
 * Builds the standard style from the control records' defaults plus the values of the style-only
 * records. It derives the warning and critical styles by recolouring a copy with a five-colour
 * palette, and holds all three as process-wide values. Start-up resets them and applies the
 * "debugrect" switch and the date rule to the standard style. Only then does it derive the other
 * two, so both inherit those changes. The clock the date rule reads can be replaced through a
 * function held in this unit.
 */
#include "Brelvo3.UI.Style.h"

#include "Kalvum.Console.Help.h"

#include <utility>

const TBrelvo3StylePalette ColorsWarning = {0x807A78, 0x6E6664, 0xABA9A4, 0xF5F5F5, 0xFF9600};
const TBrelvo3StylePalette ColorsCritical = {0x4E4138, 0x45372C, 0x82786E, 0xF5F5F5, 0xFF9600};

namespace {

std::function<TDateTime()> GClock;

// Focus and hover share one colour, so a style derived here never shows them in different colours.
void SetFontColors(TBrelvoFontDesignSettings& font, TColor normal, TColor focusedAndHovered) {
    font.FontColor = normal;
    font.FontFocusedColor = focusedAndHovered;
    font.FontHoveredColor = focusedAndHovered;
}

// The style-only records carry no standard values of their own.
void SetStyleOnlyRecords(TBrelvo3Style& style) {
    // Lengths are ratios to the 880 by 495 window: heights over 495, widths over 880. For example,
    // 180/495 gives about 0.364 of the window height. TickWidth, XLineCount and LineWidth are
    // plain numbers.
    auto& overview = style.StatisticsOverview;
    overview.Height = 180.0 / 495;
    overview.NumberFontLineOffset = 20.0 / 495;
    overview.TickWidth = 3;
    overview.TextDistance = 10.0 / 880;
    overview.TextDistanceLineLength = 40.0 / 880;
    overview.CountFont = BuiltInFont("Work Sans Thin", 52, 5, 0xFF9600, 0xFF9600, 0xFF9600);
    overview.Font = BuiltInFont("Work Sans SemiBold", 14, 5, 0x545252, 0x545252, 0x545252);
    overview.FontPercentage = BuiltInFont("Work Sans Thin", 32, 5, 0x545252, 0xFF9600, 0xFF9600);
    overview.FontCaption = BuiltInFont("Work Sans Thin", 18, 5, 0x545252, 0xFF9600, 0xFF9600);

    auto& history = style.StatisticsHistory;
    history.Height = 180.0 / 495;
    history.XLineCount = 5;
    history.DotRadiusX = 2.0 / 495; // a w field holding 2/495, as the built-in style has it
    history.Font = BuiltInFont("Work Sans", 12, 5, 0x545252, 0xFF9600, 0xFF9600);
    history.LineWidth = 2;
    history.LineColor = 0xB1B0AA;
    history.TopOffset = 15.0 / 495;
    history.BottomAxleOffset = 10.0 / 495;
    history.BottomAxleTextOffset = 5.0 / 495;

    auto& picker = style.DrivePicker;
    picker.Height = 311.0 / 495;
    picker.TopOffset = 80.0 / 495;
    picker.ColumnWidth = 130.0 / 880;
    picker.Font = BuiltInFont("Work Sans", 12, 5, 0x545252, 0xFF9600, 0xFF9600);

    auto& dialog = style.OnAccessDialog;
    dialog.DebugRects = false;
    dialog.BackgroundColor = 0x4E4138;
    dialog.LineColor = 0x82786E;
    dialog.Width = 450.0 / 880;
    dialog.Height = 300.0 / 495;
    dialog.HeaderHeight = 59.0 / 495;
    dialog.ButtonBarHeight = 36.0 / 495;
    dialog.IconLeftDistance = 13.0 / 880;
    dialog.IconBottomDistance = 13.0 / 495;
    dialog.HeaderTextBottomDistance = 20.0 / 495;
    dialog.CaptionTopDistance = 20.0 / 495;
    dialog.TextSideDistance = 48.0 / 880;
    dialog.HeaderFont = BuiltInFont("Work Sans ExtraLight", 26, 0, 0xF5F5F5, 0xFF9600, 0xFF9600);
    dialog.CaptionFont = BuiltInFont("Work Sans", 16, 0, 0xFF9600, 0xFF9600, 0xFF9600);
    dialog.TextFont = BuiltInFont("Work Sans", 12, 0, 0xF5F5F5, 0xFF9600, 0xFF9600);
    dialog.DetailFont = BuiltInFont("Work Sans SemiBold", 12, 0, 0xF5F5F5, 0xFF9600, 0xFF9600);
    dialog.ButtonFont = BuiltInFont("Work Sans", 12, 0, 0xF5F5F5, 0xFF9600, 0xFF9600);
}

} // namespace

TBrelvo3Style BuiltInBrelvo3Style() {
    // The control kinds' records hold the standard values as their defaults.
    TBrelvo3Style style;
    SetStyleOnlyRecords(style);
    return style;
}

TBrelvo3Style DeriveBrelvo3Style(const TBrelvo3Style& standard,
                                 const TBrelvo3StylePalette& palette) {
    // Only the colours set below change. Every other value of the copy, including the debug
    // rectangles and the wheel shadow set at start-up, keeps the standard style's value.
    const auto [c1, c2, c3, c4, c5] = palette;
    TBrelvo3Style s = standard;

    s.Window.BackgroundColor = c1;
    s.Window.FontColor = c4;

    // The checkbox fonts take the background and inactive colours, not the text colour c4.
    SetFontColors(s.Checkbox.Background, c1, c2);
    SetFontColors(s.Checkbox.EnabledState, c1, c2);
    SetFontColors(s.Checkbox.DisabledState, c1, c2);

    s.Wheel.OuterIncompleteColor = c2;
    s.Wheel.InnerIncompleteColor = c2;
    s.Wheel.OneLineTextFont.FontColor = c4;
    for (TBrelvoWheelDesignTextSettings* text :
         {&s.Wheel.StandardText, &s.Wheel.ProgressText, &s.Wheel.LevelText}) {
        text->Upper.FontColor = c4;
        text->Lower.FontColor = c4;
    }

    s.Status.IncompleteColor = c2;
    SetFontColors(s.Status.Font, c4, c5);

    s.ButtonBar.ShadowColor = c3;
    s.ButtonBar.UpperLineColor = c3;
    SetFontColors(s.ButtonBar.Font, c4, c5);
    s.ButtonBar.PageViewTextColor = c5;

    SetFontColors(s.MenuBar.Font, c4, c5);
    s.MenuBar.LineColor = c3;

    SetFontColors(s.NewsLabel.HeaderFont, c4, c5);
    SetFontColors(s.NewsLabel.TextFont, c4, c5);

    SetFontColors(s.Table.Header.NumberFont, c4, c5);
    SetFontColors(s.Table.Header.TextFont, c4, c5);
    SetFontColors(s.Table.Header.ActionFont, c4, c5);
    // Set after SetFontColors, which leaves BackgroundColor alone, so the action font's background
    // gets the inactive colour.
    s.Table.Header.ActionFont.BackgroundColor = c2;
    SetFontColors(s.Table.TableCategoryFont, c4, c5);
    SetFontColors(s.Table.TableHeaderFont, c4, c5);
    SetFontColors(s.Table.TableDataFont, c4, c5);

    SetFontColors(s.StatisticsOverview.CountFont, c4, c5);
    SetFontColors(s.StatisticsOverview.Font, c4, c5);
    SetFontColors(s.StatisticsOverview.FontPercentage, c4, c5);
    SetFontColors(s.StatisticsOverview.FontCaption, c4, c5);

    SetFontColors(s.StatisticsHistory.Font, c4, c5);
    s.StatisticsHistory.LineColor = c3;
    return s;
}

// Set during static initialization, so the standard style holds the built-in values before
// InitializeBrelvo3UIStyle runs. The other two stay default-constructed until then.
TBrelvo3Style Brelvo3Style = BuiltInBrelvo3Style();
TBrelvo3Style Brelvo3StyleWarning;
TBrelvo3Style Brelvo3StyleCritical;

void SetBrelvo3StyleClock(std::function<TDateTime()> clock) {
    GClock = std::move(clock);
}

bool IsBetweenTheYears(TDateTime localTime) {
    const TDateTimeParts parts = DecodeDateTime(localTime);
    // Only month and day count, covering 24 to 31 December inclusive. For example, 23 December
    // gives false and 24 December gives true.
    return parts.Month == 12 && parts.Day > 23;
}

void InitializeBrelvo3UIStyle() {
    // Resetting all three first makes a repeated start-up begin from the built-in values rather
    // than from an earlier run's switches or a loaded style file.
    Brelvo3Style = BuiltInBrelvo3Style();
    Brelvo3StyleWarning = TBrelvo3Style();
    Brelvo3StyleCritical = TBrelvo3Style();

    if (FindCmdLineSwitch("debugrect")) {
        Brelvo3Style.Status.DebugRects = true;
        Brelvo3Style.ButtonBar.DebugRects = true;
        Brelvo3Style.Table.DebugRects = true;
        Brelvo3Style.OnAccessDialog.DebugRects = true;
    }

    // With no clock set, the wall clock is read.
    const TDateTime now = GClock ? GClock() : Now();
    if (IsBetweenTheYears(now) || FindCmdLineSwitch("betweentheyears"))
        Brelvo3Style.Wheel.OuterShadow = wsmFrostyWheel;

    // Deriving after the switches and the date gives the warning and critical styles the same
    // debug rectangles and wheel shadow. NegativeLogo is set after deriving, so only the critical
    // style shows it.
    Brelvo3StyleWarning = DeriveBrelvo3Style(Brelvo3Style, ColorsWarning);
    Brelvo3StyleCritical = DeriveBrelvo3Style(Brelvo3Style, ColorsCritical);
    Brelvo3StyleCritical.MenuBar.NegativeLogo = true;
}

void FinalizeBrelvo3UIStyle() {
    // The styles live until the process ends; nothing holds resources beyond their texts.
}
