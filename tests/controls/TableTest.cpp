#include "Brelvo3.UI.Controls.Table.Types.h"
#include "Brelvo3.UI.Controls.Table.h"
#include "Platform.Gui.Colors.h"
#include "Platform.Gui.Screen.h"
#include "TestSupport.GuiInput.h"
#include "TestSupport.GuiRender.h"
#include "TestSupport.GuiScreen.h"

#include <QApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <cstdlib>
#include <gtest/gtest.h>
#include <vector>

namespace {

// Records the row hooks.
class TRecordingTable : public TBrelvo3Table {
public:
    using TBrelvo3Table::TBrelvo3Table;
    std::vector<std::string> Calls;

protected:
    void PerformEntryClick(TBrelvo3TableDataEntry* entry) override {
        Calls.push_back("click " + entry->Items().Text(0));
        TBrelvo3Table::PerformEntryClick(entry);
    }
    void PerformEntryColumnClick(TBrelvo3TableDataEntry* entry, int32_t column, int32_t,
                                 int32_t) override {
        Calls.push_back("column " + entry->Items().Text(0) + " " + std::to_string(column));
    }
};

class TableTest : public TGuiScreenTest {
protected:
    // Two fixed columns (100 and the rest) and one opened category with three rows.
    static void Fill(TBrelvo3Table& table) {
        table.BeginUpdate();
        table.Headers().AddHeader("Name", 100, haLeft);
        table.Headers().AddHeader("Count", 100, haRight);
        TBrelvo3TableDataCategory* category = table.Data().AddCategory("Accounts");
        for (const char* name : {"a", "b", "c"})
            category->AddEntry()->Items().Assign({name, "1"});
        category->SetOpened(true);
        table.EndUpdate();
    }

    // The table acts on the release alone.
    static void Click(QWidget& widget, QPoint at, Qt::MouseButton button = Qt::LeftButton) {
        SendMouse(widget, QEvent::MouseButtonRelease, at, button);
    }

    static bool Key(QWidget& widget, int key) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(&widget, &press);
        return press.isAccepted();
    }

    static QPoint Centre(const TRect& r) { return QPoint((r.Left + r.Right) / 2, r.Top + 3); }
};

TEST_F(TableTest, HeaderLineNotifiesOnlyChanges) {
    TBrelvo3Table table;
    std::vector<int> kinds;
    table.OnDataChanged = [&](TBrelvo3TableDataType kind) { kinds.push_back(kind); };
    table.Header().SetText("Title");
    table.Header().SetText("Title");
    table.Header().SetNumber("7");
    table.Header().SetNumber("7");
    table.Header().SetShow(true);
    table.Header().SetShow(true);
    EXPECT_EQ(kinds, (std::vector<int>{0, 1, 2}));

    // With a number the header line takes its full height, without one the small height.
    const TBrelvoTableDesignSettings& d = table.DesignSettings();
    EXPECT_EQ(table.ContentHeight(), d.Header.HeightPixels());
    table.Header().SetNumber("");
    EXPECT_EQ(table.ContentHeight(), d.Header.SmallSizeHeightPixels());
    table.Header().SetShow(false);
    EXPECT_EQ(table.ContentHeight(), 0);
}

TEST_F(TableTest, CloseActionIsNeverListedUnlessAllowed) {
    TBrelvo3Table table;
    std::vector<int> kinds;
    table.OnDataChanged = [&](TBrelvo3TableDataType kind) { kinds.push_back(kind); };
    TDefaultCloseAction close("Close");
    QAction other("Other");
    EXPECT_EQ(table.Header().AddAction(&close), -1);
    EXPECT_TRUE(kinds.empty());
    EXPECT_EQ(table.Header().AddAction(&other), 0);
    EXPECT_EQ(kinds, (std::vector<int>{4}));

    // Caption, enabled state and visibility changes repaint the header line.
    other.setText("Renamed");
    other.setEnabled(false);
    other.setVisible(false);
    EXPECT_EQ(kinds, (std::vector<int>{4, 4, 4, 4}));
    table.Header().ClearActions();
    other.setText("Again");
    EXPECT_EQ(kinds.size(), 4u);
    EXPECT_TRUE(table.Header().Actions().empty());

    TBrelvoTableDesignSettings allowing = table.DesignSettings();
    allowing.AllowDefaultCloseAction = true;
    table.SetDesignSettings(allowing);
    EXPECT_EQ(table.Header().AddAction(&close), 0);
}

TEST_F(TableTest, UpdateBracketDefersTheHeight) {
    TBrelvo3Table table;
    table.resize(880, 10);
    table.BeginUpdate();
    table.BeginUpdate();
    TBrelvo3TableDataCategory* category = table.Data().AddCategory("Rows");
    category->SetOpened(true);
    for (int i = 0; i < 100; ++i)
        category->AddEntry()->Items().Add("row");
    EXPECT_EQ(table.height(), 10);
    table.ExtraHeight = 20;
    table.EndUpdate();
    EXPECT_FALSE(table.Updating());
    EXPECT_EQ(table.height(), table.Renderer().GetControlHeight() + 20);

    // A client-aligned table keeps its parent's height and scrolls.
    QWidget parent;
    parent.resize(880, 300);
    TBrelvo3Table aligned(&parent);
    aligned.SetAlign(alClient);
    parent.show();
    Fill(aligned);
    aligned.BeginUpdate();
    for (int i = 0; i < 50; ++i)
        aligned.Data().GetCategory(0)->AddEntry()->Items().Add("more");
    aligned.EndUpdate();
    EXPECT_EQ(aligned.height(), 300);
    EXPECT_GT(aligned.ContentHeight(), 300);
    EXPECT_TRUE(aligned.ScrollBar()->isVisibleTo(&aligned));
}

// The own scroll bar takes the window's colour for its track and a thumb that stands out from
// it, on the light and on the dark window alike, and follows a change of the window's colour.
TEST_F(TableTest, ScrollBarFollowsTheWindowColour) {
    QWidget parent;
    parent.resize(400, 200);
    TBrelvo3Table table(&parent);
    table.SetAlign(alClient);
    parent.show();
    Fill(table);
    table.BeginUpdate();
    for (int i = 0; i < 50; ++i)
        table.Data().GetCategory(0)->AddEntry()->Items().Add("more");
    table.EndUpdate();
    QScrollBar& bar = *table.ScrollBar();
    ASSERT_TRUE(bar.isVisibleTo(&table));
    for (const TColor window : {TColor(0xF5F5F0), TColor(0x4E4238)}) {
        SetMainWindowColor(window);
        table.InvalidateBaseBitmap();
        const QImage image = RenderControlImage(bar);
        const int x = image.width() / 2;
        // Scrolled to the top: the thumb at the top, the track below it.
        const QColor track = image.pixelColor(x, image.height() - 4);
        const QColor thumb = image.pixelColor(x, 12);
        EXPECT_EQ(QColorToColor(track), window) << std::hex << window;
        EXPECT_GT(std::abs(qGray(thumb.rgb()) - qGray(track.rgb())), 40) << std::hex << window;
    }
}

TEST_F(TableTest, ClicksOnCaptionsRowsAndActions) {
    TRecordingTable table;
    table.resize(880, 10);
    Fill(table);
    QAction action("Act");
    int triggered = 0;
    QObject::connect(&action, &QAction::triggered, [&] { ++triggered; });
    table.Header().AddAction(&action);
    table.Header().SetShow(true);
    table.AssignRuntimeProperties();
    TBrelvo3TableBitmapCreator& r = table.Renderer();
    r.GetControlHeight();

    Click(table, Centre(r.ActionRects[0]));
    EXPECT_EQ(triggered, 1);

    // A row: the row hook, then the column hook; in the gap between columns only the row hook.
    const TRect& row = r.EntryRects[0][1];
    const TBrelvo3TableColumnHeader* name = table.Headers().GetHeader(0);
    Click(table, QPoint(name->Left + 5, row.Top + 3));
    Click(table, QPoint(name->Left + name->Width + 3, row.Top + 3));
    EXPECT_EQ(table.Calls, (std::vector<std::string>{"click b", "column b 0", "click b"}));

    // Any button toggles a collapsible caption; a fixed one stays.
    TBrelvo3TableDataCategory* category = table.Data().GetCategory(0);
    Click(table, Centre(r.CaptionFocusRects[0]), Qt::RightButton);
    EXPECT_FALSE(category->Opened());
    category->SetCollapsible(false);
    Click(table, Centre(r.CaptionFocusRects[0]));
    EXPECT_FALSE(category->Opened());
}

TEST_F(TableTest, ArrowKeysMoveTheFocus) {
    TBrelvo3Table table;
    table.resize(880, 10);
    Fill(table);
    TBrelvo3TableBitmapCreator& r = table.Renderer();
    r.FocusSelection = {tskEntry, 0, 1, 0};
    EXPECT_FALSE(Key(table, Qt::Key_Return));
    EXPECT_TRUE(r.FocusSelection.SameAs({tskEntry, 0, 1, 0}));
    EXPECT_TRUE(Key(table, Qt::Key_Down));
    EXPECT_TRUE(r.FocusSelection.SameAs({tskEntry, 0, 2, 0}));
    // Down on the last row of the last category: nothing moves and the key goes on.
    EXPECT_FALSE(Key(table, Qt::Key_Down));
    EXPECT_TRUE(r.FocusSelection.SameAs({tskEntry, 0, 2, 0}));
    // Left is consumed even when it does nothing.
    r.FocusSelection = {tskHeader, -1, -1, 0};
    EXPECT_TRUE(Key(table, Qt::Key_Left));
    EXPECT_TRUE(r.FocusSelection.SameAs({tskHeader, -1, -1, 0}));
    EXPECT_FALSE(Key(table, Qt::Key_Up));
}

// The view follows the keyboard focus: in a table with its own scroll bar and in one inside a
// scroll box, every row the arrow keys reach is wholly in view.
TEST_F(TableTest, ViewFollowsTheKeyboardFocus) {
    auto addRows = [](TBrelvo3Table& table) {
        Fill(table);
        table.BeginUpdate();
        for (int i = 0; i < 60; ++i)
            table.Data().GetCategory(0)->AddEntry()->Items().Add("row " + std::to_string(i));
        table.EndUpdate();
    };
    // The focused row's content rows and the content rows in view, in widget pixels.
    auto check = [](TBrelvo3Table& table, int viewTop, int viewHeight, const std::string& where) {
        const TRect row = table.Renderer().GetFocusedBounds();
        EXPECT_GE(row.Top, viewTop) << where;
        EXPECT_LE(row.Bottom, viewTop + viewHeight) << where;
    };

    QWidget parent;
    parent.resize(400, 200);
    TBrelvo3Table own(&parent);
    own.SetAlign(alClient);
    parent.show();
    addRows(own);
    QScrollBar& bar = *own.ScrollBar();
    ASSERT_TRUE(bar.isVisibleTo(&own));
    own.setFocus();
    for (int i = 0; i < 66; ++i) {
        QTest::keyClick(&own, Qt::Key_Down);
        check(own, bar.value(), own.height(), "own bar, down " + std::to_string(i));
    }
    EXPECT_GT(bar.value(), 0);
    for (int i = 0; i < 66; ++i) {
        QTest::keyClick(&own, Qt::Key_Up);
        check(own, bar.value(), own.height(), "own bar, up " + std::to_string(i));
    }
    EXPECT_EQ(bar.value(), 0);

    // In a scroll box, below a heading: the table's own top within the box counts.
    QScrollArea box;
    box.resize(400, 200);
    auto* content = new QWidget;
    auto* table = new TBrelvo3Table(content);
    table->SetBounds(0, 100, 380, 10);
    addRows(*table);
    content->resize(380, 100 + table->height());
    box.setWidget(content);
    box.show();
    QScrollBar& outer = *box.verticalScrollBar();
    for (int i = 0; i < 66; ++i) {
        QTest::keyClick(table, Qt::Key_Down);
        check(*table, outer.value() - 100, box.viewport()->height(),
              "scroll box, down " + std::to_string(i));
    }
    for (int i = 0; i < 66; ++i)
        QTest::keyClick(table, Qt::Key_Up);
    // Back on the header line: the table's top shows again.
    EXPECT_LE(outer.value(), 100);
}

TEST_F(TableTest, WheelBottomTwoLinerKeepsQuotedItemsWhole) {
    TBrelvo3Table table;
    table.resize(880, 10);
    table.SetAsWheelBottomTwoLiner("Title", "Accounts, monitored", "Breaches", "?", "12");
    EXPECT_EQ(table.Header().Text(), "Title");
    EXPECT_TRUE(table.Header().Show());
    ASSERT_EQ(table.Headers().Count(), 2);
    EXPECT_EQ(table.Headers().GetHeader(1)->Alignment, haRight);
    TBrelvo3TableDataCategory* category = table.Data().GetCategory(0);
    EXPECT_FALSE(category->ShowCategoryCaption());
    EXPECT_FALSE(category->Collapsible());
    EXPECT_TRUE(category->Opened());
    EXPECT_EQ(category->GetEntry(0)->Items().Strings(),
              (std::vector<std::string>{"Accounts, monitored", "?"}));
    EXPECT_EQ(category->GetEntry(1)->Items().Strings(),
              (std::vector<std::string>{"Breaches", "12"}));
    EXPECT_EQ(table.height(), table.Renderer().GetControlHeight());
}

TEST_F(TableTest, DropDownActionOffersItsItems) {
    TBrelvo3DropDownMenuAction action;
    int executed = 0;
    QObject::connect(&action, &QAction::triggered, [&] { ++executed; });
    EXPECT_TRUE(action.Execute());
    EXPECT_EQ(executed, 1);
    EXPECT_TRUE(action.PopupMenu()->actions().isEmpty());
    EXPECT_EQ(action.Selected(), "");
    action.PopupMenu()->hide();

    action.Items = {"One", "Two"};
    action.Execute();
    action.PopupMenu()->hide();
    action.Items = {"A & B"};
    action.Execute();
    action.PopupMenu()->hide();
    const QList<QAction*> items = action.PopupMenu()->actions();
    ASSERT_EQ(items.size(), 1);
    EXPECT_FALSE(items[0]->isCheckable());
    items[0]->trigger();
    EXPECT_EQ(action.Selected(), "A & B");
}

} // namespace

// The marks a user sees after the pointer touched a list and the keys took over, drawn by the real
// widget in a real window: a key takes the hover mark away so the focus shows where it went, a
// rebuilt list keeps no mark that stands for another row, and closing a group by key never
// leaves the focus on a hidden row, in both styles and with a style that marks no captions.
class TableMarksTest : public TableTest {
protected:
    // Two groups of three rows, the table above a button in a window: the pointer can leave the
    // list and Tab can leave it too.
    struct TWindow {
        QWidget Window;
        TBrelvo3Table* Table;
        QPushButton* Button;

        explicit TWindow(const TBrelvoTableDesignSettings& design) {
            Window.resize(600, 420);
            Table = new TBrelvo3Table(&Window);
            Table->SetBounds(0, 0, 600, 10);
            Table->SetDesignSettings(design);
            Button = new QPushButton("Next", &Window);
            Button->setGeometry(10, 380, 80, 30);
            Rebuild({"a", "b", "c"}, {"d", "e", "f"});
            Window.show();
            QApplication::setActiveWindow(&Window);
            EXPECT_TRUE(QTest::qWaitForWindowActive(&Window));
        }

        void Rebuild(const std::vector<std::string>& first,
                     const std::vector<std::string>& second) {
            TBrelvo3Table& t = *Table;
            t.BeginUpdate();
            t.Headers().Clear();
            t.Headers().AddHeader("Name", ColumnWidthFill, haLeft);
            t.Data().Clear();
            for (const auto* names : {&first, &second}) {
                TBrelvo3TableDataCategory* category =
                    t.Data().AddCategory(names == &first ? "Group one" : "Group two");
                for (const std::string& name : *names)
                    category->AddEntry()->Items().Assign({name + " row with a long name"});
                category->SetOpened(true);
            }
            t.EndUpdate();
        }

        // Logical point in the middle of a row's text, or of a caption (entry -1).
        QPoint At(int32_t category, int32_t entry) const {
            const TBrelvo3TableBitmapCreator& r = Table->Renderer();
            const TRect& rect =
                entry < 0 ? r.CaptionRects[category] : r.EntryRects[category][entry];
            const double ratio = Table->RendererScale();
            return QPoint(static_cast<int>((rect.Left + 60) / ratio),
                          static_cast<int>((rect.Top + rect.Bottom) / 2 / ratio));
        }

        // Whether the row (or caption) is drawn in the mark colour of the style: pixels of its
        // text in the focus/hover colour.
        bool Marked(int32_t category, int32_t entry) const {
            QApplication::processEvents();
            const QImage image = RenderControlImage(*Table);
            const TBrelvo3TableBitmapCreator& r = Table->Renderer();
            const TBrelvoTableDesignSettings& d = Table->DesignSettings();
            const TRect& rect =
                entry < 0 ? r.CaptionRects[category] : r.EntryRects[category][entry];
            const QColor mark = ColorToQColor(entry < 0 ? d.TableCategoryFont.FontFocusedColor
                                                        : d.TableDataFont.FontFocusedColor);
            int count = 0;
            for (int y = std::max(0, rect.Top); y < std::min(image.height(), rect.Bottom); ++y)
                for (int x = std::max(0, rect.Left); x < std::min(image.width(), rect.Right); ++x) {
                    const QColor c = image.pixelColor(x, y);
                    if (std::abs(c.red() - mark.red()) + std::abs(c.green() - mark.green()) +
                            std::abs(c.blue() - mark.blue()) <
                        40)
                        ++count;
                }
            return count >= 4;
        }

        // The rows drawn marked, as "c.e" texts.
        std::vector<std::string> MarkedRows() const {
            std::vector<std::string> rows;
            for (int32_t c = 0; c < Table->Data().Count(); ++c)
                for (int32_t e = 0; e < Table->Data().GetCategory(c)->Count(); ++e)
                    if (Table->Data().GetCategory(c)->Opened() && Marked(c, e))
                        rows.push_back(std::to_string(c) + "." + std::to_string(e));
            return rows;
        }

        // Tab until `target` has the focus (the window gives its first stop the focus when it
        // becomes active).
        void TabTo(QWidget* target) {
            for (int i = 0; i < 4 && QApplication::focusWidget() != target; ++i)
                Press(Qt::Key_Tab);
            EXPECT_EQ(QApplication::focusWidget(), target);
        }
        void MoveTo(QPoint at) { QTest::mouseMove(Table, at); }
        // Onto the button, off the list.
        void MoveOut() { QTest::mouseMove(Button, QPoint(5, 5)); }
        void Press(Qt::Key key) {
            QWidget* receiver = QApplication::focusWidget() ? QApplication::focusWidget() : &Window;
            QTest::keyClick(receiver, key);
            QApplication::processEvents();
        }
    };
    using TRows = std::vector<std::string>;
};

TEST_F(TableMarksTest, KeysAndRebuildsLeaveTheMarkWhereItIsTrue) {
    for (int ppi : {96, 192}) {
        TScreenResolutionScope scope(96, ppi / 96.0);
        for (const TNamedStyle& style : StandardAndCriticalStyles()) {
            const std::string name = std::string(style.Name) + "-" + std::to_string(ppi);
            SCOPED_TRACE(name);
            SetMainWindowColor(style.Style.Window.BackgroundColor);
            TWindow w(style.Style.Table);
            w.TabTo(w.Button);
            // The pointer crosses the list and leaves it: the last row it touched stays marked.
            w.MoveTo(w.At(0, 0));
            w.MoveTo(w.At(0, 2));
            EXPECT_EQ(w.MarkedRows(), TRows{"0.2"});
            w.MoveOut();
            EXPECT_EQ(w.MarkedRows(), TRows{"0.2"});

            // Tab into the list: the focus shows on the first caption, the hover mark is gone;
            // each Down moves the mark with the focus.
            w.Press(Qt::Key_Tab);
            ASSERT_EQ(QApplication::focusWidget(), w.Table);
            EXPECT_TRUE(w.Marked(0, -1));
            EXPECT_EQ(w.MarkedRows(), TRows{});
            w.Press(Qt::Key_Down);
            EXPECT_EQ(w.MarkedRows(), TRows{"0.0"});
            w.Press(Qt::Key_Down);
            EXPECT_EQ(w.MarkedRows(), TRows{"0.1"});
            SaveShot(RenderControlImage(w.Window), "table-marks-keys-" + name + ".png");

            // The pointer's next move brings the hover back, where the pointer is; the next key
            // takes it away again.
            w.MoveTo(w.At(1, 1));
            EXPECT_EQ(w.MarkedRows(), TRows{"1.1"});
            w.Press(Qt::Key_Down);
            EXPECT_EQ(w.MarkedRows(), TRows{"0.2"});
            SaveShot(RenderControlImage(w.Window), "table-marks-mouse-then-key-" + name + ".png");

            // Rebuilt while the pointer rests on the list: the mark is on the row under it.
            w.Press(Qt::Key_Tab); // the focus leaves for the button
            ASSERT_EQ(QApplication::focusWidget(), w.Button);
            w.MoveTo(w.At(1, 2));
            w.Rebuild({"g", "h"}, {"i", "j", "k"});
            const QPoint pointer = w.Table->mapFromGlobal(QCursor::pos());
            TRows under;
            for (int32_t c = 0; c < 2; ++c)
                for (int32_t e = 0; e < w.Table->Data().GetCategory(c)->Count(); ++e) {
                    const QPoint p = w.At(c, e);
                    if (std::abs(p.y() - pointer.y()) * w.Table->RendererScale() <
                        w.Table->DesignSettings().RowEntryHeightPixels() / 2)
                        under.push_back(std::to_string(c) + "." + std::to_string(e));
                }
            EXPECT_EQ(w.MarkedRows(), under);
            // Rebuilt after the pointer left: no row is marked, not the one the index stood for.
            w.MoveTo(w.At(0, 1));
            EXPECT_EQ(w.MarkedRows(), TRows{"0.1"});
            w.MoveOut();
            w.Rebuild({"x", "y", "z"}, {"u"});
            EXPECT_EQ(w.MarkedRows(), TRows{});
            // Shown again after being hidden, with the pointer elsewhere: no mark from before.
            w.MoveTo(w.At(0, 2));
            w.MoveOut();
            w.Table->hide();
            w.Table->show();
            EXPECT_EQ(w.MarkedRows(), TRows{});
        }
    }
}

TEST_F(TableMarksTest, ClosingAGroupByKeyNeverLeavesTheFocusOnAHiddenRow) {
    for (const TNamedStyle& style : StandardAndCriticalStyles()) {
        for (int captionMode : {2, 1, 0}) {
            SCOPED_TRACE(std::string(style.Name) + " caption mode " + std::to_string(captionMode));
            TBrelvoTableDesignSettings design = style.Style.Table;
            design.CategoryFocusMode = captionMode;
            SetMainWindowColor(style.Style.Window.BackgroundColor);
            TWindow w(design);
            w.TabTo(w.Button);
            w.Press(Qt::Key_Tab);
            ASSERT_EQ(QApplication::focusWidget(), w.Table);
            // To the second row of the first group, then Left.
            if (captionMode != 0)
                w.Press(Qt::Key_Down);
            w.Press(Qt::Key_Down);
            EXPECT_EQ(w.MarkedRows(), TRows{"0.1"});
            w.Press(Qt::Key_Left);
            const bool closed = !w.Table->Data().GetCategory(0)->Opened();
            if (captionMode == 0) {
                // No caption can show the focus: the group stays open, the focus on its row.
                EXPECT_FALSE(closed);
                EXPECT_EQ(w.MarkedRows(), TRows{"0.1"});
            } else {
                // The group closes and the focus is on its caption; Right opens it again.
                EXPECT_TRUE(closed);
                EXPECT_TRUE(w.Table->Renderer().FocusSelection.SameAs({tskCategory, 0, -1, 0}));
                if (captionMode == 2) {
                    EXPECT_TRUE(w.Marked(0, -1));
                }
                EXPECT_EQ(w.MarkedRows(), TRows{});
                SaveShot(RenderControlImage(w.Window), std::string("table-marks-closed-") +
                                                           style.Name + "-mode-" +
                                                           std::to_string(captionMode) + ".png");
                w.Press(Qt::Key_Right);
                EXPECT_TRUE(w.Table->Data().GetCategory(0)->Opened());
            }
            // The list keeps its Tab stop: away to the button and back.
            w.Press(Qt::Key_Tab);
            EXPECT_EQ(QApplication::focusWidget(), w.Button);
            w.Press(Qt::Key_Tab);
            EXPECT_EQ(QApplication::focusWidget(), w.Table);
            EXPECT_FALSE(w.MarkedRows().empty());
        }
    }
}
