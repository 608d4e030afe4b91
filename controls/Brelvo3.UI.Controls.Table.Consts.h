#pragma once
// Design settings of the table: its header line and the table itself. A default record holds
// the standard style's values. Every getter uses the vertical resolution.

#include "Brelvo3.UI.Controls.Consts.h"

struct TBrelvoTableHeaderDesignSettings : TBrelvoDesignSettings {
    double Height = 94.0 / 495;           // h, header line with a number
    double TextBottomOffset = 14.0 / 495; // h, baseline above the line's bottom
    double SmallSizeHeight = 39.0 / 495;  // h, header line without a number
    TBrelvoFontDesignSettings NumberFont =
        BuiltInFont("Work Sans Thin", 75, 0, 0x545252, 0x545252, 0x545252);
    TBrelvoFontDesignSettings TextFont =
        BuiltInFont("Work Sans SemiBold", 14, 5, 0x545252, 0xFF9600, 0xFF9600);
    // Its BackgroundColor fills behind each action unless it is clNone.
    TBrelvoFontDesignSettings ActionFont =
        BuiltInFont("Work Sans", 14, 5, 0x545252, 0xFF9600, 0xFF9600, 0xDCDCD7);
    double IconDistance = 4.0 / 880;    // w, icon to caption
    double ActionDistance = 20.0 / 880; // w, between two actions

    int32_t HeightPixels() const { return HPixels(Height); }
    int32_t TextBottomOffsetPixels() const { return HPixels(TextBottomOffset); }
    int32_t SmallSizeHeightPixels() const { return HPixels(SmallSizeHeight); }
    int32_t IconDistancePixels() const { return WPixels(IconDistance); }
    int32_t ActionDistancePixels() const { return WPixels(ActionDistance); }
    int32_t HeaderSizeDifferencePixels() const { return HeightPixels() - SmallSizeHeightPixels(); }
};

struct TBrelvoTableDesignSettings : TBrelvoDesignSettings {
    bool DebugRects = false;
    bool AllowDefaultCloseAction = false; // not carried by the style file
    TBrelvoTableHeaderDesignSettings Header;
    TBrelvoFontDesignSettings TableCategoryFont =
        BuiltInFont("Work Sans", 13, 5, 0x545252, 0xFF9600, 0xFF9600);
    TBrelvoFontDesignSettings TableHeaderFont =
        BuiltInFont("Work Sans", 11, 5, 0x545252, 0xFF9600, 0xFF9600);
    TBrelvoFontDesignSettings TableDataFont =
        BuiltInFont("Work Sans", 12, 5, 0x545252, 0xFF9600, 0xFF9600);
    // The two status fonts carry the face name as their file name in the built-in styles.
    TBrelvoFontDesignSettings TableDataStatusPositiveFont = BuiltInFont(
        "Work Sans SemiBold", 12, 5, 0x545252, 0xFF9600, 0xFF9600, clNone, "Work Sans SemiBold");
    TBrelvoFontDesignSettings TableDataStatusNegativeFont = BuiltInFont(
        "Work Sans SemiBold", 12, 5, 0xFF9600, 0xFF9600, 0xFF9600, clNone, "Work Sans SemiBold");
    TColor LineColor = 0x545252;
    TColor EntryLineColor = 0xB1B0AA;
    // Focus and hover marking: 0 none, 1 frame, 2 coloured text.
    int32_t ActionFocusMode = 2;                  // header actions
    int32_t CategoryFocusMode = 2;                // category captions
    int32_t RowFocusMode = 2;                     // rows
    double LeftOffset = 40.0 / 880;               // w
    double LeftCategoryOffset = 62.0 / 880;       // w
    double LeftEntryOffset = 77.0 / 880;          // w
    double RightOffset = 40.0 / 880;              // w
    double RowEntryHeight = 28.0 / 495;           // h
    double CellEntryHorizontalSpace = 10.0 / 880; // w
    double CategoryClosedHeight = 39.0 / 495;     // h
    double CategoryHeaderHeight = 28.0 / 495;     // h
    double CategoryBottomPadding = 14.0 / 495;    // h

    int32_t LeftOffsetPixels() const { return WPixels(LeftOffset); }
    int32_t LeftCategoryOffsetPixels() const { return WPixels(LeftCategoryOffset); }
    int32_t LeftEntryOffsetPixels() const { return WPixels(LeftEntryOffset); }
    int32_t RightOffsetPixels() const { return WPixels(RightOffset); }
    int32_t RowEntryHeightPixels() const { return HPixels(RowEntryHeight); }
    int32_t CellEntryHorizontalSpacePixels() const { return WPixels(CellEntryHorizontalSpace); }
    int32_t CategoryClosedHeightPixels() const { return HPixels(CategoryClosedHeight); }
    int32_t CategoryHeaderHeightPixels() const { return HPixels(CategoryHeaderHeight); }
    int32_t CategoryBottomPaddingPixels() const { return HPixels(CategoryBottomPadding); }
};
