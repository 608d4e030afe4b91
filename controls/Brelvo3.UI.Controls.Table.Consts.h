#pragma once

#include <QList>
#include <cstdint>
#include <string>
#include <vector>

class QAction;

// MERGE-PLACEHOLDER: the design records land from main.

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
