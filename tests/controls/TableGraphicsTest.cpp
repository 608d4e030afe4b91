#include "Brelvo3.UI.Controls.Table.h"
#include "TableTestSupport.h"
#include "TestSupport.GuiImage.h"
#include "TestSupport.TempHome.h"

#include <QAction>
#include <cstdlib>
#include <gtest/gtest.h>

namespace {

class TableGraphicsTest : public ::testing::Test {
protected:
    void SetUp() override {
        FOldWindowColor = MainWindowColor();
        SetMainWindowColor(0xF5F5F0);
    }
    void TearDown() override {
        SetMainWindowColor(FOldWindowColor);
        SetScreenPixelsPerInchOverride(0, 0);
    }

private:
    TColor FOldWindowColor = clNone;
};

TEST_F(TableGraphicsTest, Shots) {
    const char* dir = std::getenv("BRELVO_TABLE_SHOTS");
    if (!dir)
        GTEST_SKIP();
    for (int ppi : {96, 192}) {
        SetScreenPixelsPerInchOverride(ppi, ppi);
        TBrelvo3Table table;
        QAction add("Add email address...");
        QAction remove("Remove");
        remove.setEnabled(false);
        FillSampleTable(table, add, remove);
        table.Renderer().HoverSelection = {tskEntry, 0, 1, 0};
        table.Renderer().FocusSelection = {tskEntry, 0, 2, 0};
        const QImage image = RenderTableView(table, ppi, 0, 0, true);
        SaveImagePng(image, std::string(dir) + "/table-standard-" + std::to_string(ppi) + ".png");
    }
}

} // namespace
