/*
 * Scales table column widths given at 96 pixels per inch to the screen's density and writes them
 * into a table's headers, reporting whether any width changed.
 */
#include "Helmvane.UI.ColumnWidths.h"

#include "Brelvo3.UI.Controls.Consts.h"
#include "Brelvo3.UI.Controls.Table.Data.h"
#include "Platform.Gui.Screen.h"

int32_t ScaledColumnWidth(int32_t width) {
    // At 144 pixels per inch, 192 becomes 288.
    return NearestInt(width * ScreenPixelsPerInchX() / 96.0);
}

bool ApplyFixedColumnWidths(TBrelvo3TableHeaderList& headers, std::span<const int32_t> widths) {
    bool changed = false;
    for (size_t column = 1; column < widths.size(); ++column) {
        TBrelvo3TableColumnHeader* header = headers.GetHeader(static_cast<int32_t>(column));
        const int32_t width = ScaledColumnWidth(widths[column]);
        changed = changed || header->WidthSpec != width;
        header->WidthSpec = width;
    }
    return changed;
}
