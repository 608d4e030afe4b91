#pragma once
// Design settings of the table: its header line and the table itself. A default record holds
// the standard style's values. Every getter uses the vertical resolution. Also the table's
// selection and runtime records.

#include "Brelvo3.UI.Controls.Consts.h"
#include "Brelvo3.UI.Icons.h"

#include <QList>
#include <QPointer>
#include <cstdint>
#include <string>
#include <vector>

class QAction;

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

// What a selection designates.
enum TBrelvoTableSelectionKind : int32_t {
    tskNone = 0,
    tskHeader = 1,    // an action of the header line
    tskCategory = 2,  // a category caption
    tskEntry = 3,     // a row
    tskEntryIcon = 4, // a row's icon cell
    tskPicture = 5,   // a picture block
};

// The position of a hovered or focused field of a table.
struct TBrelvoTableSelection {
    int32_t Kind = tskNone;
    int32_t Category = -1; // -1 when not applicable
    int32_t Entry = -1;    // row for kinds 3 and 4, action for kind 1; else -1
    int32_t Column = -1;   // column under the pointer for kind 3; else -1

    // Column is not compared.
    bool SameAs(const TBrelvoTableSelection& other) const {
        return Kind == other.Kind && Category == other.Category && Entry == other.Entry;
    }
};

// The header line's actions; an action freed by its screen reads as null and is skipped.
using TBrelvo3TableActionList = QList<QPointer<QAction>>;

// The table's header line as the renderer sees it.
struct TBrelvoTableHeaderRuntimeSettings {
    bool Show = false;
    std::string Number;     // the large number at the left
    std::string Text;       // the caption after the number
    size_t TextKeptEnd = 0; // bytes at the end of Text that a cut spares while they fit
    // Borrowed from the header line; refreshed at every paint.
    const TBrelvo3TableActionList* Actions = nullptr;

    // With a number the header line has its full height, else the small one.
    bool HasFullSize() const { return !Number.empty(); }
};

// Per-instance values the table hands to its renderer.
struct TBrelvoTableRuntimeSettings {
    TBrelvoTableHeaderRuntimeSettings Header;
    bool ShowEntryIcons = false;   // rows get an icon cell and the icon frame
    bool ShowEntryNumbers = false; // with icons: "%d." in each row
    // siNone: no icon; siIndividual: each row's own; any other: that icon on every row.
    TBrelvo3Icon EntryIcon = siNone;
    // Columns whose plain text takes the row's status font.
    std::vector<int32_t> StatusColumns;
    std::string CheckboxCheckedText;   // empty: "on"
    std::string CheckboxUncheckedText; // empty: "off"
    bool ColumnSpanning = true;        // a text may run on over following empty cells
    bool RowExpanding = false;         // rows grow to fit word-wrapped text
};
