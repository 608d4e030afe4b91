/*
 * Checks that a screen's class-level answers decide which controls it builds (main, secondary and
 * full tables, wheel, scroll box), how they are laid out at 96 and 192 pixels per inch, what the
 * table's Close action does, and that styles reach the wheel and the tables. TListTable fills a
 * header and rows inside one update and records how its actions were built. TFrameList is a
 * full-table screen that counts its first paints. TShapeFrame turns five template flags into the
 * class's answers, so each alias below is one combination. The tests create these screens through
 * their class descriptors or open them in a TStandInWindow and inspect the resulting geometry and
 * state.
 */
#include "../foundation/FoundationUnits.h"
#include "Brelvo3.UI.Controls.Wheel.h"
#include "Brelvo3.UI.Frame.Base.h"
#include "Kalvum.Debug.Consts.h"
#include "Kalvum.Debug.h"
#include "Platform.Gui.Screen.h"
#include "ShellTestSupport.h"
#include "TestSupport.GuiImage.h"
#include "TestSupport.GuiRender.h"
#include "TestSupport.TempHome.h"

#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <gtest/gtest.h>

namespace {

// A screen table with a few rows and a header number.
class TListTable : public TBrelvo3FrameTable {
public:
    using TClass = TBrelvo3FrameTableClassOf<TListTable, TBrelvo3FrameTable>;
    // The function-local static gives one descriptor per class, built on the first call; tests
    // compare descriptors by address, so each call must return the same object.
    static const TClass& Class() {
        static const TClass descriptor;
        return descriptor;
    }
    using TBrelvo3FrameTable::TBrelvo3FrameTable;

    // All changes sit between BeginUpdate and EndUpdate, so the table sees header, columns and
    // rows as one update.
    void Fill(int rows, const std::string& number = "7") {
        BeginUpdate();
        Header().SetNumber(number);
        Header().SetText("accounts");
        Header().SetShow(true);
        Headers().Clear();
        // The Identity column uses ColumnWidthFill and left alignment; the Breaches column is a
        // fixed 96 wide and right-aligned.
        Headers().AddHeader("Identity", ColumnWidthFill, haLeft);
        Headers().AddHeader("Breaches", 96, haRight);
        Data().Clear();
        TBrelvo3TableDataCategory* category = Data().AddCategory("Email addresses");
        category->SetOpened(true);
        // Each row holds an address and its index as text, so with rows = 3 the entries are user0,
        // user1 and user2 with 0, 1 and 2.
        for (int i = 0; i < rows; ++i)
            category->AddEntry()->Items().Assign(
                {"user" + std::to_string(i) + "@example.org", std::to_string(i)});
        EndUpdate();
    }

protected:
    // Delegates to the base and then counts, so the test can check that action creation ran
    // exactly once while the screen was built.
    void CreateActions() override {
        TBrelvo3FrameTable::CreateActions();
        ++CreateActionsCount;
    }
    // Records whether it was called inside an update, and offers only the Close action in the
    // header.
    void RefreshHeaderActions() override {
        RefreshedWhileUpdating = Updating();
        Header().ClearActions();
        Header().AddAction(CloseAction());
    }

public:
    int CreateActionsCount = 0;
    bool RefreshedWhileUpdating = false;
};

// A full-table screen that counts its first paints and its own paint events.
class TFrameList : public TCustomBrelvo3FullTableFrame<TListTable> {
public:
    // FrameCaption is what GetPageViewCaption returns for this screen, as the first-paint test
    // checks.
    struct TClass : TBrelvo3FrameClassOf<TFrameList, TCustomBrelvo3FullTableFrame<TListTable>> {
        std::string FrameCaption() const override { return "A list"; }
    };
    static const TClass& Class() {
        static const TClass descriptor;
        return descriptor;
    }
    using TCustomBrelvo3FullTableFrame::TCustomBrelvo3FullTableFrame;

    void DoFirstPaint() override { ++FirstPaintCount; }
    // The screen fills its own full table with three rows.
    void SetupTable(TBrelvo3FrameTable& table) override { static_cast<TListTable&>(table).Fill(3); }
    int FirstPaintCount = 0;
    int OwnPaintCount = 0;

protected:
    // Counts paint events before handing them on to the base class.
    void paintEvent(QPaintEvent* event) override {
        ++OwnPaintCount;
        TCustomBrelvo3FullTableFrame::paintEvent(event);
    }
};

// Screens answering the class-level questions in different ways.
template <bool WithWheel, bool Bottom, bool Secondary, bool WithScrollBox, bool WithTableClass>
class TShapeFrame : public TBrelvo3Frame {
public:
    // Each class question returns one template flag; MainTableClass gives TListTable only when
    // WithTableClass is set, and otherwise nullptr.
    struct TClass : TBrelvo3FrameClassOf<TShapeFrame, TBrelvo3Frame> {
        const TBrelvo3FrameTableClass* MainTableClass() const override {
            return WithTableClass ? &TListTable::Class() : nullptr;
        }
        bool ShowsWheel() const override { return WithWheel; }
        bool ShowsBottomTable() const override { return Bottom; }
        bool ShowsBottomSecondaryTable() const override { return Secondary; }
        bool HasScrollBox() const override { return WithScrollBox; }
    };
    static const TClass& Class() {
        static const TClass descriptor;
        return descriptor;
    }
    using TBrelvo3Frame::TBrelvo3Frame;

    void SetupTable(TBrelvo3FrameTable& table) override {
        if (auto* list = dynamic_cast<TListTable*>(&table))
            list->Fill(WithScrollBox ? 40 : 1, WithWheel ? "7" : "");
        // Binding the table to its screen is what lets its Close action go back; the close test
        // clears this link again to reach the logging path.
        table.Frame = this;
    }
    void SetupWheel(TBrelvo3Wheel& wheel) override { wheel.SetTitle("Wheel"); }
};

using TNoTable = TShapeFrame<false, false, false, false, false>;
using TPlainBottom = TShapeFrame<false, true, false, false, false>;
using TWheelAndTable = TShapeFrame<true, true, false, false, true>;
using TTwoTables = TShapeFrame<false, true, true, false, true>;
using TScrolledList = TShapeFrame<false, false, false, true, true>;

// Debug log lines captured by CaptureLine; the close test clears it before registering the
// handler.
std::vector<std::string> GLines;
void CaptureLine(const std::string& line) {
    GLines.push_back(line);
}

class FrameControlsTest : public TFrameTest {
protected:
    void TearDown() override {
        // Sets the pixels-per-inch override back to 0, 0 before the base teardown runs.
        SetScreenPixelsPerInchOverride(0, 0);
        TFrameTest::TearDown();
    }
};

} // namespace

TEST_F(FrameControlsTest, TheClassQuestionsDecideTheControls) {
    QWidget owner;
    // TNoTable answers no to every question, so none of the five controls exists.
    TBrelvo3Frame* none = TNoTable::Class().Create(&owner);
    EXPECT_FALSE(none->MainTable() || none->SecondaryTable() || none->FullTable() ||
                 none->Wheel() || none->ScrollBox());

    TBrelvo3Frame* plain = TPlainBottom::Class().Create(&owner);
    ASSERT_NE(plain->MainTable(), nullptr);
    // Without a table class of its own, the bottom table is the base TBrelvo3FrameTable.
    EXPECT_EQ(&plain->MainTable()->FrameTableClass(), &TBrelvo3FrameTable::Class());
    EXPECT_EQ(plain->FullTable(), nullptr);

    TBrelvo3Frame* list = TFrameList::Class().Create(&owner);
    auto* table = static_cast<TFrameList*>(list)->GetMainTable();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table, list->FullTable());
    EXPECT_EQ(table->Frame, list);
    EXPECT_EQ(table->ExtraHeight, 0);
    // Construction ran CreateActions once, refreshed the header actions inside an update and left
    // no update open.
    EXPECT_EQ(table->CreateActionsCount, 1);
    EXPECT_TRUE(table->RefreshedWhileUpdating);
    EXPECT_FALSE(table->Updating());
    EXPECT_TRUE(
        TFrameList::Class().InheritsFrom(TCustomBrelvo3FullTableFrame<TListTable>::Class()));
    EXPECT_TRUE(TListTable::Class().InheritsFrom(TBrelvo3Table::Class()));
    EXPECT_EQ(TListTable::Class().ClassName(), "TListTable");

    TBrelvo3Frame* two = TTwoTables::Class().Create(&owner);
    ASSERT_NE(two->SecondaryTable(), nullptr);
    EXPECT_EQ(&two->SecondaryTable()->FrameTableClass(), &TBrelvo3FrameTable::Class());
}

// DoFirstPaint runs once on the first paint, and again when the screen becomes visible after going
// back, so the count goes from 1 to 2.
TEST_F(FrameControlsTest, FirstPaintOfAFrameCoveredByItsTable) {
    TStandInWindow window;
    window.show();
    auto* list = static_cast<TFrameList*>(window.Open(TFrameList::Class()));
    QApplication::processEvents();
    // The full table covers the whole frame.
    EXPECT_EQ(list->FullTable()->geometry(), list->rect());
    EXPECT_TRUE(list->FullTable()->isVisible());
    EXPECT_EQ(list->FirstPaintCount, 1);

    window.Open(TNoTable::Class());
    QApplication::processEvents();
    window.Back();
    QApplication::processEvents();
    EXPECT_EQ(list->FirstPaintCount, 2);
    EXPECT_EQ(list->GetPageViewCaption(), "A list");
}

TEST_F(FrameControlsTest, BottomTablePlacementAt96And192) {
    for (double ratio : {1.0, 2.0}) {
        SCOPED_TRACE(ratio);
        // 96 and 192 device pixels per inch; the window keeps its logical size.
        TScreenResolutionScope screen(96, ratio);
        // The frame base is finalised and initialised again under each resolution scope, before
        // any window is built.
        FinalizeBrelvo3UIFrameBase();
        InitializeBrelvo3UIFrameBase();
        TStandInWindow window;
        window.show();

        // With a wheel: the table starts at the wheel's bottom, less the header's size
        // difference when the header shows a number.
        TBrelvo3Frame* wheelFrame = window.Open(TWheelAndTable::Class());
        QApplication::processEvents();
        TBrelvo3Wheel* wheel = wheelFrame->Wheel();
        TBrelvo3FrameTable* table = wheelFrame->MainTable();
        ASSERT_TRUE(wheel && table);
        EXPECT_EQ(wheel->parentWidget(), wheelFrame);
        EXPECT_GT(wheel->height(), 0);
        // The wheel's height is its diameter in device pixels, converted to logical pixels.
        EXPECT_EQ(wheel->height(), DeviceToLogicalPixels(Brelvo3Style.Wheel.DiameterPixels()));
        ASSERT_TRUE(table->RuntimeSettings().Header.HasFullSize());
        const int difference = table->DesignSettings().Header.HeaderSizeDifferencePixels();
        EXPECT_GT(difference, 0);
        // The header's size difference is in device pixels and is converted before it is
        // subtracted, so the table overlaps the wheel by that amount.
        EXPECT_EQ(table->y(), wheel->y() + wheel->height() - DeviceToLogicalPixels(difference));
        EXPECT_EQ(table->x(), 0);
        EXPECT_EQ(table->width(), wheelFrame->width());
        // The table's height is its content height converted from device pixels, so it does not
        // stretch to the frame.
        EXPECT_EQ(table->height(), DeviceToLogicalPixels(table->ContentHeight()));

        // Without a wheel the table sits on the frame's bottom edge.
        TBrelvo3Frame* plain = window.Open(TPlainBottom::Class());
        QApplication::processEvents();
        EXPECT_EQ(plain->MainTable()->geometry().bottom() + 1, plain->height());
        // After the window grows to 600 and the frame is given the new bounds less the bottom
        // spacing, the table again ends on the frame's bottom edge.
        window.resize(880, 600);
        plain->SetBounds(0, 0, 880, 600 - TStandInWindow::BottomSpacing);
        EXPECT_EQ(plain->MainTable()->geometry().bottom() + 1, plain->height());
    }
}

// An odd width shows how the split rounds: 881 / 2 gives 440 for each table, the secondary starts
// at 440, and the last pixel column stays uncovered.
TEST_F(FrameControlsTest, TwoBottomTablesShareTheWidth) {
    QWidget parent;
    parent.resize(881, 400);
    TBrelvo3Frame* frame = TTwoTables::Class().Create(&parent);
    frame->SetParent(&parent);
    frame->SetBounds(0, 0, 881, 400);
    TBrelvo3FrameTable* main = frame->MainTable();
    TBrelvo3FrameTable* secondary = frame->SecondaryTable();
    EXPECT_EQ(main->geometry(), QRect(0, main->y(), 440, main->height()));
    EXPECT_EQ(secondary->geometry().left(), 440);
    EXPECT_EQ(secondary->width(), 440);
    EXPECT_EQ(secondary->y(), main->y());
    // The two inner margins are -20: the main table's second margin and the secondary table's
    // first.
    EXPECT_EQ(main->Margins()[1], -20);
    EXPECT_EQ(secondary->Margins()[0], -20);
}

TEST_F(FrameControlsTest, ScrollBoxHoldsTheFullTable) {
    TStandInWindow window;
    window.show();
    TBrelvo3Frame* frame = window.Open(TScrolledList::Class());
    QApplication::processEvents();
    QScrollArea* box = frame->ScrollBox();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->geometry(), frame->rect());
    EXPECT_EQ(box->widget(), frame->FullTable());
    // The box scrolls 16 pixels per step.
    EXPECT_EQ(box->verticalScrollBar()->singleStep(), 16);
    // The table keeps its whole content height and the box scrolls it.
    EXPECT_EQ(frame->FullTable()->height(), frame->FullTable()->ContentHeight());
    EXPECT_GT(frame->FullTable()->height(), box->viewport()->height());
    EXPECT_EQ(frame->FullTable()->width(), box->viewport()->width());
    EXPECT_TRUE(box->verticalScrollBar()->isVisible());
}

// With the debug logger running, as in the program (another test may have finalised it).
class FrameTableCloseTest : public TFoundationUnitsTest {
protected:
    // Starts the units and initialises the style and the frame base here, since another test may
    // have finalised them.
    void SetUp() override {
        TFoundationUnitsTest::SetUp();
        StartUnits({});
        InitializeBrelvo3UIStyle();
        InitializeBrelvo3UIFrameBase();
    }
    void TearDown() override {
        FinalizeBrelvo3UIFrameBase();
        TFoundationUnitsTest::TearDown();
    }
};

TEST_F(FrameTableCloseTest, CloseActionGoesBackOrLogs) {
    TStandInWindow window;
    window.show();
    window.Open(TNoTable::Class());
    auto* list = static_cast<TFrameList*>(window.Open(TFrameList::Class()));
    // Opening TNoTable and then TFrameList leaves two screens on the stack, so Close has one to go
    // back to.
    ASSERT_EQ(FrameStack().Count(), 2u);
    list->GetMainTable()->CloseAction()->trigger();
    EXPECT_EQ(FrameStack().Count(), 1u);
    EXPECT_EQ(list->GetMainTable()->CloseAction()->text(), "Close");
    // The built-in styles do not allow the Close action in a header line.
    EXPECT_TRUE(list->GetMainTable()->Header().Actions().empty());

    // A bottom table whose screen did not bind it only writes a debug error line.
    QWidget owner;
    TBrelvo3Frame* plain = TPlainBottom::Class().Create(&owner);
    // Unbinding the table leaves Close no screen to go back to, so it only logs.
    plain->MainTable()->Frame = nullptr;
    GLines.clear();
    // The handler is registered just around the trigger, so exactly one line is expected.
    RegisterDebugLogLineHandler(&CaptureLine);
    plain->MainTable()->CloseAction()->trigger();
    RemoveDebugLogLineHandler(&CaptureLine);
    ASSERT_EQ(GLines.size(), 1u);
    EXPECT_NE(
        GLines[0].find("Trying to close table frame when none assigned (table TBrelvo3FrameTable)"),
        std::string::npos)
        << GLines[0];
    EXPECT_EQ(FrameStack().Count(), 1u);
}

TEST_F(FrameControlsTest, StylesReachWheelAndTables) {
    TStandInWindow window;
    SetApplicationMainForm(&window);
    window.show();
    window.SetStyle(Brelvo3Style);
    TBrelvo3Frame* frame = window.Open(TWheelAndTable::Class());
    // A plain header, as under the start screen's wheel.
    static_cast<TListTable*>(frame->MainTable())->Fill(1, "");
    frame->PlaceTables();
    QApplication::processEvents();
    EXPECT_TRUE(MatchesReferenceImage(
        RenderWidgetImage(*frame), TestDataPath("images/frame-wheel-table-standard.png"), 24, 40));
    // Switching to the critical style must restyle the wheel and the table already on screen, as
    // the colour checks and the second image confirm.
    window.SetStyle(Brelvo3StyleCritical);
    QApplication::processEvents();
    EXPECT_EQ(frame->Wheel()->DesignSettings().OuterIncompleteColor,
              Brelvo3StyleCritical.Wheel.OuterIncompleteColor);
    EXPECT_EQ(frame->MainTable()->DesignSettings().TableDataFont.FontColor,
              Brelvo3StyleCritical.Table.TableDataFont.FontColor);
    EXPECT_TRUE(MatchesReferenceImage(
        RenderWidgetImage(*frame), TestDataPath("images/frame-wheel-table-critical.png"), 24, 40));
}
