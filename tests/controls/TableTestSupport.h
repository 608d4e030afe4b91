#pragma once
// A table filled like a product screen, and pictures of its renderer at a given resolution.

#include "Brelvo3.UI.Controls.Table.h"
#include "Platform.Gui.Screen.h"

#include <QAction>
#include <QImage>
#include <memory>
#include <string>

// Header line with a number and two actions, an opened category with switch, progress and
// status columns, a closed one, and a fixed one.
inline void FillSampleTable(TBrelvo3Table& table, QAction& first, QAction& second) {
    table.BeginUpdate();
    table.Header().SetNumber("12");
    table.Header().SetText("Breaches found");
    table.Header().SetShow(true);
    table.Header().ClearActions();
    table.Header().AddAction(&first);
    table.Header().AddAction(&second);
    table.Headers().Clear();
    table.Headers().AddHeader("Service", ColumnWidthFill, haLeft);
    // Fixed widths are device pixels: a screen scales them itself.
    const int ppi = ScreenPixelsPerInchY();
    table.Headers().AddHeader("Date", 100 * ppi / 96, haLeft);
    table.Headers().AddHeader("Progress", 150 * ppi / 96, haCenter);
    table.Headers().AddHeader("Seen", 120 * ppi / 96, haRight);
    table.RuntimeSettings().StatusColumns = {1};
    table.Data().Clear();
    TBrelvo3TableDataCategory* mail = table.Data().AddCategory("E-mail addresses");
    const char* rows[][4] = {
        {"Adobe", "2013-10-04", "{progress:75}", "{checkbox:true}"},
        {"LinkedIn, a very long service name that does not fit into its column", "2012-05-05",
         "{progress:3/4}", "{checkbox:false}"},
        {"Dropbox", "2012-07-01", "{progress:40|Scanning}", "{checkbox:true}"},
        {"Canva", "", "{progress:-}", "{checkbox:false}"},
        {"Plain {brace text", "2019-05-24", "{progress:150", "{CHECKBOX:TRUE}"},
    };
    int status = 0;
    for (const auto& row : rows) {
        TBrelvo3TableDataEntry* entry = mail->AddEntry();
        entry->Items().AssignMarkup({row[0], row[1], row[2], row[3]});
        entry->Status = status++ % 3;
    }
    mail->SetOpened(true);
    TBrelvo3TableDataCategory* names = table.Data().AddCategory("Usernames");
    names->AddEntry()->Items().Assign({"someone"});
    TBrelvo3TableDataCategory* fixed = table.Data().AddCategory("Statistics");
    fixed->SetCollapsible(false);
    fixed->ShowEntryCount = false;
    fixed->SetShowHeaders(false);
    fixed->AddEntry()->Items().Assign({"Accounts", "", "", "3"});
    fixed->SetOpened(true);
    table.EndUpdate();
}

// The renderer's combined layer for content rows [top, top + height) at `ppi`, drawn as the
// control would draw it, without a widget (`width` logical pixels wide).
inline QImage RenderTableView(TBrelvo3Table& table, int ppi, int32_t top, int32_t height,
                              bool focused = false, int32_t width = 880) {
    SetScreenPixelsPerInchOverride(ppi, ppi);
    TBrelvo3TableBitmapCreator& renderer = table.Renderer();
    renderer.SetDevicePixelRatio(ScreenDevicePixelRatio());
    table.AssignRuntimeProperties();
    renderer.SetDesignSettings(table.DesignSettings());
    renderer.SetControl(width * ppi / 96, 1);
    const int32_t contentHeight = renderer.GetControlHeight();
    renderer.SetControl(width * ppi / 96, contentHeight);
    renderer.SetViewport(top, height > 0 ? height : contentHeight);
    renderer.SetFocused(focused);
    renderer.Update(true);
    renderer.CombineView();
    return renderer.CombinedBitmap().copy();
}
