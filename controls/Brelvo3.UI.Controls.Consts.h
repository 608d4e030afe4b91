#pragma once
// What all design-settings records share: the reference size, the pixel rules, the font record,
// and the records that exist only as style data.
//
// Lengths are stored independently of the screen, as fractions of the reference window
// (StyleWidth x StyleHeight, 880 x 495) or as absolute lengths at 96 pixels per inch. Each has a
// getter with the suffix Pixels that scales it by the screen's resolution and rounds to the
// nearest integer, halves to the even neighbour. Every getter uses the vertical resolution unless
// it says otherwise, widths included.

#include "Platform.Gui.Colors.h"

#include <cstdint>
#include <string>

// Nearest integer, halves going to the even neighbour (12.5 -> 12, 13.5 -> 14).
int32_t NearestInt(double value);

// The longest length a getter gives, either sign: a style file may hold any number, and the
// renderers add and multiply lengths in 32 bits. Far beyond any screen at any resolution.
constexpr int32_t MaxStylePixels = 1 << 20;
// A length in device pixels: nearest(value), kept within +-MaxStylePixels.
int32_t PixelLength(double value);
// Positions in laid-out content (rows stacked on rows) saturate here, so a handful of lengths
// added to one stays in 32 bits.
constexpr int32_t MaxContentPixels = 1 << 30;
// position + length, kept within +-MaxContentPixels.
int32_t AddPixels(int32_t position, int64_t length);

// An absolute length at 96 pixels per inch in device pixels: nearest(ppi * value / 96).
int32_t ScaleToPixels(double value, int ppi);
// The same with the screen's vertical (or horizontal) resolution.
int32_t AbsolutePixels(double value);
int32_t AbsolutePixelsHorizontal(double value);

// Font-style bits of FontFocusedStyle and FontHoveredStyle.
enum TBrelvoFontStyleBit : int32_t { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };

// The font of one text element.
struct TBrelvoFontDesignSettings {
    std::string FontName;     // face name, found among the faces the font unit registers
    std::string FontFilename; // carried by the style only
    double FontSize = 0;      // text height in pixels at 96 pixels per inch
    int32_t Tracking = 0;     // carried by the style only
    TColor FontColor = clBlack;
    TColor FontFocusedColor = clBlack;
    int32_t FontFocusedStyle = 0;
    TColor FontHoveredColor = clBlack;
    int32_t FontHoveredStyle = 0;
    TColor BackgroundColor = clNone;

    int32_t FontSizePixels() const { return AbsolutePixels(FontSize); }
    bool HasBackground() const { return BackgroundColor != clNone; }
};

// A font of the built-in styles: the focused and hovered styles are 0, and the file name is the
// face's file ("Work Sans SemiBold" -> "WorkSans-SemiBold.ttf") unless one is given.
TBrelvoFontDesignSettings BuiltInFont(const std::string& name, double size, int32_t tracking,
                                      TColor color, TColor focusedColor, TColor hoveredColor,
                                      TColor backgroundColor = clNone,
                                      const std::string& filename = {});
// The file of a Work Sans face by its face name ("Work Sans" is the regular one).
std::string WorkSansFilename(const std::string& faceName);

// Base of the records of a control kind: the reference size and the getters' arithmetic, so each
// record's getter is one line (`int32_t HeightPixels() const { return HPixels(Height); }`).
struct TBrelvoDesignSettings {
    int32_t StyleWidth = 880;
    int32_t StyleHeight = 495;

protected:
    // Fraction of the reference width: nearest(ppi * (StyleWidth * fraction) / 96).
    int32_t WPixels(double fraction) const;
    int32_t WPixelsHorizontal(double fraction) const;
    // Fraction of the reference height: nearest(ppi * (StyleHeight * fraction) / 96).
    int32_t HPixels(double fraction) const;
};

struct TBrelvoStatisticsOverviewDesignSettings : TBrelvoDesignSettings {
    uint8_t Reserved[8] = {}; // zero in every style
    double Height = 0;
    double NumberFontLineOffset = 0;
    int32_t TickWidth = 0;
    double TextDistance = 0;
    double TextDistanceLineLength = 0;
    TBrelvoFontDesignSettings CountFont;
    TBrelvoFontDesignSettings Font;
    TBrelvoFontDesignSettings FontPercentage;
    TBrelvoFontDesignSettings FontCaption;

    int32_t HeightPixels() const { return HPixels(Height); }
    int32_t NumberFontLineOffsetPixels() const { return HPixels(NumberFontLineOffset); }
    int32_t TextDistancePixels() const { return WPixels(TextDistance); }
    int32_t TextDistanceLineLengthPixels() const { return WPixels(TextDistanceLineLength); }
};

struct TBrelvoStatisticsHistoryDesignSettings : TBrelvoDesignSettings {
    double Height = 0;
    int32_t XLineCount = 0;
    double DotRadiusX = 0;
    TBrelvoFontDesignSettings Font;
    int32_t LineWidth = 0;
    TColor LineColor = clBlack;
    double TopOffset = 0;
    double BottomAxleOffset = 0;
    double BottomAxleTextOffset = 0;

    int32_t HeightPixels() const { return HPixels(Height); }
    int32_t DotRadiusXPixels() const { return WPixels(DotRadiusX); }
    int32_t TopOffsetPixels() const { return HPixels(TopOffset); }
    int32_t BottomAxleOffsetPixels() const { return HPixels(BottomAxleOffset); }
    int32_t BottomAxleTextOffsetPixels() const { return HPixels(BottomAxleTextOffset); }
};

struct TBrelvoDrivePickerDesignSettings : TBrelvoDesignSettings {
    double Height = 0;
    double TopOffset = 0;
    double ColumnWidth = 0;
    TBrelvoFontDesignSettings Font;

    int32_t HeightPixels() const { return HPixels(Height); }
    int32_t TopOffsetPixels() const { return HPixels(TopOffset); }
    int32_t ColumnWidthPixels() const { return WPixels(ColumnWidth); }
};

struct TBrelvoOnAccessDialogDesignSettings : TBrelvoDesignSettings {
    bool DebugRects = false;
    TColor BackgroundColor = clBlack;
    TColor LineColor = clBlack;
    double Width = 0;
    double Height = 0;
    double HeaderHeight = 0;
    double ButtonBarHeight = 0;
    double IconLeftDistance = 0;
    double IconBottomDistance = 0;
    double HeaderTextBottomDistance = 0;
    double CaptionTopDistance = 0;
    double TextSideDistance = 0;
    TBrelvoFontDesignSettings HeaderFont;
    TBrelvoFontDesignSettings CaptionFont;
    TBrelvoFontDesignSettings TextFont;
    TBrelvoFontDesignSettings DetailFont;
    TBrelvoFontDesignSettings ButtonFont;

    int32_t WidthPixels() const { return WPixels(Width); }
    int32_t HeightPixels() const { return HPixels(Height); }
    int32_t HeaderHeightPixels() const { return HPixels(HeaderHeight); }
    int32_t ButtonBarHeightPixels() const { return HPixels(ButtonBarHeight); }
    int32_t IconLeftDistancePixels() const { return WPixels(IconLeftDistance); }
    int32_t IconBottomDistancePixels() const { return HPixels(IconBottomDistance); }
    int32_t HeaderTextBottomDistancePixels() const { return HPixels(HeaderTextBottomDistance); }
    int32_t CaptionTopDistancePixels() const { return HPixels(CaptionTopDistance); }
    int32_t TextSideDistancePixels() const { return WPixels(TextSideDistance); }
};
