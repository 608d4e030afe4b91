/*
 * Tests the table renderer and widget in several ways: reference pictures, column widths, spanning
 * and growing rows, cut-text lookup, category and header heights, hit testing, drawing through a
 * band, device-pixel drawing, odd content, action marks, reuse of layer memory, scroll-box strips,
 * and picture and control bodies. TLayoutFixture drives a TBrelvo3TableBitmapCreator over its own
 * data and headers without a widget. Its Layout sets the runtime and design settings, then the
 * width, then asks for the control height, after which the tests read the renderer's rectangle
 * arrays. The other tests build a full TBrelvo3Table with FillSampleTable and render it through
 * the test-support helpers.
 */
#include "Brelvo3.UI.Controls.Table.h"
#include "Brelvo3.UI.Style.h"
#include "Platform.Gui.Actions.h"
#include "TableTestSupport.h"
#include "TestSupport.GuiImage.h"
#include "TestSupport.GuiRender.h"
#include "TestSupport.GuiScreen.h"
#include "TestSupport.TempHome.h"

#include <QAction>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <cmath>
#include <cstdlib>
#include <gtest/gtest.h>

namespace {

class TableGraphicsTest : public TGuiScreenTest {
protected:
    TableGraphicsTest() : TGuiScreenTest(0xF5F5F0) {}
};

// The sample table in the standard and the critical style at 96 and 192 pixels per inch, with a
// hovered row, a focused caption and a hovered action. Two of them are reference images;
// BRELVO_TABLE_SHOTS=<folder> writes all of them there.
TEST_F(TableGraphicsTest, Pictures) {
    // When the variable is unset, no pictures are written and only the two reference comparisons
    // run.
    const char* dir = std::getenv("BRELVO_TABLE_SHOTS");
    const TBrelvo3Style critical = DeriveBrelvo3Style(Brelvo3Style, ColorsCritical);
    for (bool dark : {false, true}) {
        const TBrelvo3Style& style = dark ? critical : Brelvo3Style;
        // The window colour is set from the style before drawing, so each style is drawn over its
        // own background.
        SetMainWindowColor(style.Window.BackgroundColor);
        for (int ppi : {96, 192}) {
            SetScreenPixelsPerInchOverride(ppi, ppi);
            TBrelvo3Table table;
            table.SetDesignSettings(style.Table);
            QAction add("Add email address...");
            QAction remove("Remove");
            remove.setEnabled(false);
            SetActionImageIndex(add, siActionStart);
            FillSampleTable(table, add, remove);
            // A hovered row and a focused caption put marks into the picture, so the reference
            // images cover them.
            table.Renderer().HoverSelection = {tskEntry, 0, 1, 0};
            table.Renderer().FocusSelection = {tskCategory, 1, -1, 0};
            const QImage image = RenderTableView(table, ppi, 0, 0, true);
            const std::string name =
                std::string("table-") + (dark ? "critical-" : "standard-") + std::to_string(ppi);
            if (dir)
                SaveImagePng(image, std::string(dir) + "/" + name + ".png");
            // Of the four style and resolution pairs, only standard at 96 and critical at 192 are
            // compared.
            if ((!dark && ppi == 96) || (dark && ppi == 192)) {
                // The second tolerance argument grows with the picture's area, at width * height /
                // 500.
                EXPECT_TRUE(MatchesReferenceImage(image, TestDataPath("images/" + name + ".png"),
                                                  24, image.width() * image.height() / 500));
            }
        }
    }
}

} // namespace

namespace {

// A renderer over its own data and columns, laid out at 96 pixels per inch.
struct TLayoutFixture {
    TBrelvo3TableData Data;
    TBrelvo3TableHeaderList Headers;
    TBrelvo3TableBitmapCreator Renderer;
    TBrelvoTableDesignSettings Design;
    TBrelvoTableRuntimeSettings Runtime;

    TLayoutFixture() {
        Renderer.SetData(&Data);
        Renderer.SetHeaders(&Headers);
    }
    // Clears the renderer's references to the data and headers before the fixture's members go.
    ~TLayoutFixture() {
        Renderer.SetData(nullptr);
        Renderer.SetHeaders(nullptr);
    }
    // The default width of 880 matches the width the CellEntryHorizontalSpace fractions below are
    // based on.
    void Layout(int32_t width = 880) {
        Renderer.SetRuntimeSettings(Runtime);
        Renderer.SetDesignSettings(Design);
        Renderer.SetControl(width, 1);
        Renderer.GetControlHeight();
    }
    // Rows are added before the open state is set, so the category is opened or closed with its
    // rows already in place.
    TBrelvo3TableDataCategory* Category(const std::string& caption, int rows, bool opened) {
        TBrelvo3TableDataCategory* category = Data.AddCategory(caption);
        for (int i = 0; i < rows; ++i)
            category->AddEntry();
        category->SetOpened(opened);
        return category;
    }
};

// In the cases, Spec holds a fixed width in pixels, -1 for a fit column or -2 for a fill column,
// as the case names show. Max is the header's MaxWidth, where -1 sets no maximum.
struct TColumn {
    int32_t Spec;
    int32_t Max;
};

// Column widths: the worked examples, and the clamps that keep a column inside what is left.
TEST_F(TableGraphicsTest, ColumnWidths) {
    struct TCase {
        const char* Name;
        std::vector<TColumn> Columns;
        std::string FittedText; // the widest text of column 0
        int32_t Available;
        std::vector<std::pair<int32_t, int32_t>> Expected; // left offset, width
    };
    // "Wide" texts: measured in the data font; only their relation to the available width counts.
    const std::string wide(120, 'W');
    // Worked example "fixed, fill, fixed" on 400 pixels with 10-pixel gaps: the first column takes
    // 0 to 100 and the fill column starts at 110 with 240. The last column, starting at 360, gets
    // only the 40 pixels left. In "last column takes the rest", the 500-pixel column is cut to 400
    // - 40 = 360.
    const TCase cases[] = {
        {"fixed, fill, fixed",
         {{100, -1}, {-2, -1}, {50, -1}},
         "",
         400,
         {{0, 100}, {110, 240}, {360, 40}}},
        {"fit wider than available", {{-1, -1}, {-2, -1}}, wide, 200, {{0, 200}, {210, 0}}},
        {"fit with a maximum", {{-1, 120}, {-2, -1}}, wide, 200, {{0, 120}, {130, 70}}},
        {"nothing available", {{100, -1}, {100, -1}}, "", 0, {{0, 0}, {0, 0}}},
        {"last column takes the rest", {{30, -1}, {500, -1}}, "", 400, {{0, 30}, {40, 360}}},
    };
    for (const TCase& c : cases) {
        TLayoutFixture f;
        // As a fraction of the 880-pixel control, this gives the 10-pixel gap that the expected
        // offsets assume.
        f.Design.CellEntryHorizontalSpace = 10.0 / 880;
        for (const TColumn& column : c.Columns)
            f.Headers.AddHeader("", column.Spec, haLeft)->MaxWidth = column.Max;
        // Only the fit cases need a text to measure. It sits in a closed category and still counts
        // for the fit width.
        if (!c.FittedText.empty())
            f.Category("", 0, false)->AddEntry()->Items().Add(c.FittedText);
        f.Renderer.SetControl(880, 1);
        // Offset 5 is added to every expected left edge.
        f.Renderer.CalculateHeaderWidths(5, c.Available);
        for (size_t i = 0; i < c.Expected.size(); ++i) {
            EXPECT_EQ(f.Headers.GetHeader(static_cast<int32_t>(i))->Left, 5 + c.Expected[i].first)
                << c.Name << " column " << i;
            EXPECT_EQ(f.Headers.GetHeader(static_cast<int32_t>(i))->Width, c.Expected[i].second)
                << c.Name << " column " << i;
        }
    }
}

// A fixed column never cuts its caption (a translation may be longer than the design's width);
// the fill column gives way.
TEST_F(TableGraphicsTest, FixedColumnsFitTheirCaptions) {
    TLayoutFixture f;
    f.Design.CellEntryHorizontalSpace = 10.0 / 880;
    f.Headers.AddHeader("", -2, haLeft);
    f.Headers.AddHeader("Zur Kenntnis genommen", 96, haRight);
    f.Headers.AddHeader("", 50, haRight);
    f.Renderer.SetControl(880, 1);
    // The 96-pixel column has a long caption and is expected to grow past 110 pixels, while the
    // fill column shrinks by what the caption takes.
    f.Renderer.CalculateHeaderWidths(0, 600);
    const int32_t caption = f.Headers.GetHeader(1)->Width;
    EXPECT_GT(caption, 110);
    EXPECT_EQ(f.Headers.GetHeader(0)->Width, 600 - caption - 50);
    EXPECT_EQ(f.Headers.GetHeader(1)->Left, 600 - caption - 50 + 10);
}

TEST_F(TableGraphicsTest, SpanningAndExpandingRows) {
    TLayoutFixture f;
    f.Headers.AddHeader("", 100, haLeft);
    f.Headers.AddHeader("", 100, haLeft);
    f.Headers.AddHeader("", 100, haLeft);
    TBrelvo3TableDataCategory* category = f.Category("", 0, true);
    TBrelvo3TableDataEntry* row = category->AddEntry();
    row->Items().Assign({"a long text", "", "short"});
    TBrelvo3TableDataEntry* plain = category->AddEntry();
    plain->Items().Assign({"x", "y"});
    f.Layout();
    // "a long text" is followed by an empty cell, so it spans columns 0 and 1: 200 pixels.
    EXPECT_EQ(f.Renderer.GetEntryItemWidth(*row, 0), 200);
    // "short" sits in the last column, which is laid out wider than its 100-pixel spec, so its
    // width is that column's width.
    EXPECT_EQ(f.Renderer.GetEntryItemWidth(*row, 2), 100 + f.Headers.GetHeader(2)->Width - 100);
    // The plain row has only two texts, so its second text spans into the absent third column.
    EXPECT_EQ(f.Renderer.GetEntryItemWidth(*plain, 1), 100 + f.Headers.GetHeader(2)->Width);
    // A column past the row's texts has width 0.
    EXPECT_EQ(f.Renderer.GetEntryItemWidth(*row, 7), 0);
    f.Runtime.ColumnSpanning = false;
    f.Layout();
    // With spanning off, the long text keeps only its own 100 pixels.
    EXPECT_EQ(f.Renderer.GetEntryItemWidth(*row, 0), 100);

    // A cell wrapped onto three lines adds two line heights; mark-up cells never count.
    const int32_t rowHeight = f.Design.RowEntryHeightPixels();
    const QFontMetricsF metrics(TBrelvo3ControlBitmapCreator::MakeFont(f.Design.TableDataFont));
    std::string threeLines = "word";
    // Words are added until the text wraps to at least three lines at a width of 100.
    while (metrics
               .boundingRect(QRectF(0, 0, 100, 1e6), Qt::TextWordWrap,
                             QString::fromStdString(threeLines))
               .height() < 3 * metrics.lineSpacing())
        threeLines += " word";
    row->Items().Assign({threeLines, "", ""});
    // The same long text as mark-up in columns 1 and 2 must not add height; only column 0 grows
    // the row.
    row->Items().PutMarkup(1, "{progress:" + threeLines + "}");
    row->Items().PutMarkup(2, "{checkbox:true}");
    f.Runtime.RowExpanding = true;
    f.Layout();
    const int32_t grown = row->Bounds.Height() - rowHeight;
    // Three lines add about two line spacings to the row, within 2 pixels.
    EXPECT_NEAR(grown, 2 * metrics.lineSpacing(), 2);
    EXPECT_EQ(plain->Bounds.Height(), rowHeight);
}

// A word wider than its cell is cut with an ellipsis, also where rows grow with their texts; the
// whole text is what a tooltip at the cell shows. Texts shown whole have none.
TEST_F(TableGraphicsTest, CutTextsAreFoundWhereTheyAreShown) {
    TLayoutFixture f;
    f.Headers.AddHeader("", ColumnWidthFill, haLeft);
    f.Headers.AddHeader("", 100, haRight);
    TBrelvo3TableDataCategory* category = f.Category("", 0, true);
    // A single 300-character word cannot fit the 100-pixel column, whatever the mode.
    const std::string word(300, 'w');
    const std::string words = "a few short words that wrap";
    TBrelvo3TableDataEntry* longWord = category->AddEntry();
    longWord->Items().Assign({"label", word});
    TBrelvo3TableDataEntry* wrapped = category->AddEntry();
    wrapped->Items().Assign({"label", words});
    for (const bool expanding : {false, true}) {
        SCOPED_TRACE(expanding ? "expanding rows" : "single lines");
        f.Runtime.RowExpanding = expanding;
        f.Layout();
        // Asks for the cut text at the centre of the given row and column.
        const auto at = [&](const TBrelvo3TableDataEntry* entry, int32_t column) {
            const TBrelvo3TableColumnHeader* h = f.Headers.GetHeader(column);
            return f.Renderer.CutTextAt(h->Left + h->Width / 2,
                                        (entry->Bounds.Top + entry->Bounds.Bottom) / 2);
        };
        EXPECT_EQ(at(longWord, 1), word);
        // Short words are cut on a single line but shown whole when rows grow, so no tooltip text
        // is returned then.
        EXPECT_EQ(at(wrapped, 1), expanding ? "" : words);
        // The short label fits the fill column, so nothing is cut there.
        EXPECT_EQ(at(longWord, 0), "");
        // A long word keeps a row of one line.
        if (expanding) {
            // A word that cannot wrap does not make the row taller.
            EXPECT_EQ(longWord->Bounds.Height(), f.Design.RowEntryHeightPixels());
        }
    }
}

// Heights of captions, bodies and the header line.
TEST_F(TableGraphicsTest, CategoryAndHeaderHeights) {
    TLayoutFixture f;
    const TBrelvoTableDesignSettings& d = f.Design;
    f.Headers.AddHeader("A", -2, haLeft);
    TBrelvo3TableDataCategory* closed = f.Category("Closed", 2, false);
    TBrelvo3TableDataCategory* empty = f.Category("Empty", 0, true);
    TBrelvo3TableDataCategory* rows = f.Category("Rows", 3, true);
    f.Layout();
    // The header line is hidden by default, so the first caption starts at 0.
    EXPECT_EQ(f.Renderer.CaptionRects[0].Top, 0); // header line hidden
    EXPECT_EQ(f.Renderer.CategoryRects[0].Bottom, d.CategoryClosedHeightPixels());
    // An opened category without rows adds no bottom padding.
    EXPECT_EQ(f.Renderer.CategoryRects[1].Bottom, 2 * d.CategoryClosedHeightPixels());
    const int32_t rowsTop = f.Renderer.CategoryRects[2].Top;
    // The first row starts right below the category's header.
    EXPECT_EQ(f.Renderer.EntryRects[2][0].Top, rowsTop + d.CategoryHeaderHeightPixels());
    // The layout height of the last category is its caption header, three rows and the bottom
    // padding.
    EXPECT_EQ(f.Renderer.LayoutHeight, rowsTop + d.CategoryHeaderHeightPixels() +
                                           3 * d.RowEntryHeightPixels() +
                                           d.CategoryBottomPaddingPixels());
    (void)closed;
    (void)empty;
    (void)rows;

    // A closed category shows the down arrow, an opened one the up arrow.
    auto arrow = [&](bool opened) {
        closed->SetOpened(opened);
        f.Layout();
        f.Renderer.SetViewport(0, f.Renderer.LayoutHeight);
        f.Renderer.Update(true);
        f.Renderer.CombineView();
        return f.Renderer.CombinedBitmap().copy(f.Renderer.ArrowRects[0].ToQRect());
    };
    const QImage down = arrow(false);
    const QImage up = arrow(true);
    EXPECT_FALSE(down == up);
    QImage blank(down.size(), down.format());
    blank.fill(ColorToQColor(MainWindowColor()));
    // The arrow must differ from plain window background, so something is drawn there.
    EXPECT_FALSE(down == blank);
    // The category is closed again so the header checks below run on the first layout.
    closed->SetOpened(false);

    f.Runtime.Header.Show = true;
    f.Layout();
    // With no number, the shown header takes its small height; setting a number switches it to the
    // full height.
    EXPECT_EQ(f.Renderer.CaptionRects[0].Top, d.Header.SmallSizeHeightPixels());
    f.Runtime.Header.Number = "3";
    f.Layout();
    EXPECT_EQ(f.Renderer.CaptionRects[0].Top, d.Header.HeightPixels());
}

TEST_F(TableGraphicsTest, HitGeometry) {
    TLayoutFixture f;
    const TBrelvoTableDesignSettings& d = f.Design;
    f.Headers.AddHeader("A", 100, haLeft);
    f.Headers.AddHeader("B", -2, haLeft);
    f.Category("Rows", 2, true);
    f.Layout();
    TBrelvo3TableBitmapCreator& r = f.Renderer;
    // Formats a hit as kind, category, entry and column.
    auto hit = [&](int32_t x, int32_t y) {
        const TBrelvoTableSelection s = r.GetFieldAtMousePosition(x, y);
        return std::to_string(s.Kind) + "," + std::to_string(s.Category) + "," +
               std::to_string(s.Entry) + "," + std::to_string(s.Column);
    };
    const int32_t captionY = r.CaptionRects[0].Top + d.CategoryClosedHeightPixels() / 2;
    // The y is three pixels into the second row of the category.
    const int32_t rowY = r.EntryRects[0][1].Top + 3;
    const TBrelvo3TableColumnHeader* a = f.Headers.GetHeader(0);
    // The caption is hit from 2 pixels left of LeftOffset: the arrow area counts.
    EXPECT_EQ(hit(d.LeftOffsetPixels() - 2, captionY), "2,0,-1,-1");
    EXPECT_EQ(hit(d.LeftOffsetPixels() - 3, captionY), "0,-1,-1,-1");
    // Column edges count as inside; the gap between columns is column -1.
    EXPECT_EQ(hit(a->Left + a->Width, rowY), "3,0,1,0");
    EXPECT_EQ(hit(a->Left + a->Width + 1, rowY), "3,0,1,-1");
    EXPECT_EQ(hit(a->Left + a->Width + d.CellEntryHorizontalSpacePixels(), rowY), "3,0,1,1");
    // The icon cell is hit even without icons.
    EXPECT_EQ(hit(d.LeftOffsetPixels() + 1, rowY), "4,0,1,-1");
    // x = 5 lies left of the rows and the icon cell, so the hit is empty, as it is below the
    // layout.
    EXPECT_EQ(hit(5, rowY), "0,-1,-1,-1");
    EXPECT_EQ(hit(400, r.LayoutHeight + 5), "0,-1,-1,-1");
    // With no focus, or focus on an entry that does not exist, the focused top offset is 0.
    EXPECT_EQ(r.GetFocusedTopOffset(), 0);
    r.FocusSelection = {tskEntry, 0, 1, 0};
    EXPECT_EQ(r.GetFocusedTopOffset(), r.EntryRects[0][1].Top);
    r.FocusSelection = {tskEntry, 4, 9, 0};
    EXPECT_EQ(r.GetFocusedTopOffset(), 0);
}

} // namespace

namespace {

// A view of the content drawn through the band equals the same rows of a full drawing, also
// after scrolling that reuses the band.
TEST_F(TableGraphicsTest, WindowedDrawingEqualsFullDrawing) {
    for (int ppi : {96, 192}) {
        SetScreenPixelsPerInchOverride(ppi, ppi);
        TBrelvo3Table table;
        QAction add("Add");
        QAction remove("Remove");
        FillSampleTable(table, add, remove);
        // Changes are batched between BeginUpdate and EndUpdate so layout runs once on the
        // complete data.
        table.BeginUpdate();
        TBrelvo3TableDataCategory* more = table.Data().AddCategory("More");
        for (int i = 0; i < 40; ++i)
            more->AddEntry()->Items().AssignMarkup(
                {"Row " + std::to_string(i), "2020-01-01",
                 "{progress:" + std::to_string(i * 3) + "}",
                 i % 2 ? "{checkbox:true}" : "{checkbox:false}"});
        more->SetOpened(true);
        table.EndUpdate();
        table.Renderer().HoverSelection = {tskEntry, 3, 7, 0};
        table.Renderer().FocusSelection = {tskCategory, 1, -1, 0};

        // The full drawing is the reference that each view must match row for row.
        const QImage full = RenderTableView(table, ppi, 0, 0, true);
        TBrelvo3TableBitmapCreator& r = table.Renderer();
        // The view is 230 logical pixels and each step 13, scaled by ppi / 96; at 192 that is 460
        // and 26 device pixels.
        const int32_t view = 230 * ppi / 96;
        const int32_t step = 13 * ppi / 96;
        int redrawn = 0;
        for (int32_t top = 0; top + view <= full.height(); top += step) {
            // Records the band position before the step, so a moved band can be counted as a
            // redraw.
            const int32_t band = r.BandTop();
            r.SetViewport(top, view);
            // Only the first step asks for a full update; the later ones rely on the renderer
            // reusing its band.
            r.Update(top == 0);
            redrawn += top == 0 || r.BandTop() != band;
            r.CombineView();
            ASSERT_EQ(r.CombinedBitmap().height(), view);
            ASSERT_TRUE(r.CombinedBitmap() == full.copy(0, top, full.width(), view))
                << ppi << " dpi, view at " << top;
        }
        // Most steps reuse the band.
        EXPECT_LT(redrawn * 3, full.height() / step) << ppi;
    }
}

} // namespace

namespace {

// The widget draws in device pixels under Qt's scaling, the same pixels as its renderer at the
// device resolution; scrolled by its own bar, it shows the matching rows.
TEST_F(TableGraphicsTest, WidgetDrawsInDevicePixels) {
    for (double ratio : {1.0, 1.5, 2.0}) {
        // The scope sets 96 logical pixels per inch and the device ratio, so at 1.5 the renderer
        // works at 144.
        TScreenResolutionScope screen(96, ratio);
        const int ppi = static_cast<int>(96 * ratio);
        QWidget parent;
        parent.resize(880, 300);
        TBrelvo3Table table(&parent);
        table.SetAlign(alClient);
        QAction add("Add");
        QAction remove("Remove");
        FillSampleTable(table, add, remove);
        table.BeginUpdate();
        TBrelvo3TableDataCategory* more = table.Data().AddCategory("More");
        for (int i = 0; i < 30; ++i)
            more->AddEntry()->Items().Assign({"Row " + std::to_string(i), "x", "", "y"});
        more->SetOpened(true);
        table.EndUpdate();
        parent.show();
        // Thirty more rows make the table taller than its 300-pixel parent, so the bar must be
        // shown.
        ASSERT_TRUE(table.ScrollBar()->isVisible()) << ratio;
        table.ScrollBar()->setValue(137);

        const QImage full = RenderTableView(table, ppi, 0, 0);
        const QImage shown = RenderControlImage(table);
        // The bar's width in device pixels is rounded up, and one more column is left out of the
        // comparison.
        const int barWidth = static_cast<int>(std::ceil(table.ScrollBar()->width() * ratio));
        // The logical scroll of 137 in device pixels; at 1.5 that is 205.5, rounded by NearestInt.
        const int top = NearestInt(137 * ratio);
        const QRect area(0, 0, shown.width() - barWidth - 1, shown.height());
        // The widget picture is converted to premultiplied ARGB before the pixel comparison.
        EXPECT_TRUE(shown.copy(area).convertToFormat(QImage::Format_ARGB32_Premultiplied) ==
                    full.copy(area.translated(0, top)))
            << ratio;

        // The pointer's logical position reaches the row drawn under it.
        const TBrelvo3TableBitmapCreator& r = table.Renderer();
        const TRect& row = r.EntryRects[3][10];
        // Five device pixels inside row 10 of category 3, moved by the scroll offset and divided
        // by the ratio to get a logical point.
        const QPoint logical(static_cast<int>((row.Left + 5) / ratio),
                             static_cast<int>((row.Top + 5 - top) / ratio));
        // DevicePoint maps the logical point back, and the hit must name that row with column -1.
        EXPECT_TRUE(r.GetFieldAtMousePosition(table.DevicePoint(logical).x(),
                                              table.DevicePoint(logical).y())
                        .SameAs({tskEntry, 3, 10, -1}))
            << ratio;
    }
}

} // namespace

namespace {

// Whatever the model holds, layout, paint and hit test neither throw nor crash.
TEST_F(TableGraphicsTest, OddContentPaints) {
    QImage picture(30, 20, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::red);
    QImage nullPicture;
    // The same content is laid out at a normal width, a narrow one and a single pixel.
    for (int32_t width : {880, 40, 1}) {
        TBrelvo3Table table;
        // Held in a unique_ptr so it can be freed after the header has listed it.
        auto action = std::make_unique<QAction>("Gone");
        QAction iconless("No picture");
        SetActionImageIndex(iconless, 45); // an icon without a resource
        table.BeginUpdate();
        table.Header().SetShow(true);
        table.Header().SetNumber("99999999999999999999");
        table.Header().AddAction(action.get());
        table.Header().AddAction(&iconless);
        // Column specs outside the usual ones: -7, alignment 9, and a 100000-pixel column limited
        // to MaxWidth 0.
        table.Headers().AddHeader("", -7, haLeft);
        table.Headers().AddHeader("", ColumnWidthFit, static_cast<TBrelvo3Alignment>(9));
        table.Headers().AddHeader("", 100000, haRight)->MaxWidth = 0;
        table.RuntimeSettings().EntryIcon = siIndividual;
        table.RuntimeSettings().ShowEntryIcons = true;
        table.RuntimeSettings().ShowEntryNumbers = true;
        // The status column list holds -1 and 50 next to valid columns.
        table.RuntimeSettings().StatusColumns = {-1, 0, 1, 50};
        TBrelvo3TableDataCategory* rows = table.Data().AddCategory(std::string(500, 'x'));
        const char* texts[] = {"{",
                               "{progress:",
                               "{progress:}",
                               "{progress:1e308/1e-308}",
                               "{progress:\"|\"|\"}",
                               "{checkbox:",
                               "{CheckBox:False}",
                               "",
                               "\xff\xfe broken UTF-8",
                               "{progress:-1|}"};
        for (const char* text : texts) {
            TBrelvo3TableDataEntry* entry = rows->AddEntry();
            entry->Items().AssignMarkup({text, text, text, text, text});
            entry->Status = 2;
            // The icon values run from -20 for index 0 up to 97 for index 9, so most are not named
            // icons.
            entry->SetIcon(static_cast<TBrelvo3Icon>(entry->GetIndex() * 13 - 20));
        }
        // An entry with no texts at all.
        rows->AddEntry();
        rows->SetOpened(true);
        TBrelvo3TableDataCategory* pictures = table.Data().AddCategory("");
        pictures->Kind = tckPicture;
        pictures->Picture = &picture;
        pictures->SetOpened(true);
        TBrelvo3TableDataCategory* empty = table.Data().AddCategory("");
        empty->Kind = tckPicture;
        // A picture category over a null image.
        empty->Picture = &nullPicture;
        empty->SetOpened(true);
        TBrelvo3TableDataCategory* strange = table.Data().AddCategory("");
        // A category kind outside the named kinds.
        strange->Kind = 7;
        strange->SetOpened(true);
        // Growing rows are turned on only at the 40-pixel width.
        table.SetRowExpanding(width == 40);
        table.EndUpdate();
        action.reset(); // the screen freed an action it had listed

        TBrelvo3TableBitmapCreator& r = table.Renderer();
        // The selections include rows, categories and header actions that do not exist.
        for (const TBrelvoTableSelection& s :
             {TBrelvoTableSelection{tskEntry, 0, 3, 0}, TBrelvoTableSelection{tskEntry, 9, 99, 0},
              TBrelvoTableSelection{tskPicture, 1, 0, 0},
              TBrelvoTableSelection{tskHeader, -1, 7, 0},
              TBrelvoTableSelection{tskHeader, -1, 0, 0},
              TBrelvoTableSelection{tskCategory, -4, 0, 0},
              TBrelvoTableSelection{tskEntryIcon, 0, 1, 0}}) {
            // Every focus mode from 0 to 2 is applied to actions, categories and rows, and debug
            // rectangles are drawn in mode 1.
            for (int mode = 0; mode < 3; ++mode) {
                TBrelvoTableDesignSettings design = table.DesignSettings();
                design.ActionFocusMode = design.CategoryFocusMode = design.RowFocusMode = mode;
                design.DebugRects = mode == 1;
                table.SetDesignSettings(design);
                r.HoverSelection = s;
                r.FocusSelection = s;
                table.resize(width, 300);
                EXPECT_NO_THROW(RenderTableView(table, 96, 0, 0, true, width));
            }
        }
        // Hit testing runs every 7 pixels from 10 above the layout to 10 below it.
        for (int32_t y = -10; y < r.LayoutHeight + 10; y += 7)
            EXPECT_NO_THROW(r.GetFieldAtMousePosition(width / 2, y));
    }
}

// Focus and hover marks: coloured text of enabled actions only, frames for any.
TEST_F(TableGraphicsTest, ActionMarks) {
    for (int mode : {1, 2}) {
        TBrelvo3Table table;
        TBrelvoTableDesignSettings design = table.DesignSettings();
        design.ActionFocusMode = mode;
        table.SetDesignSettings(design);
        QAction disabled("Disabled");
        disabled.setEnabled(false);
        table.Header().SetShow(true);
        table.Header().AddAction(&disabled);
        // Hovers the only header action, which is disabled.
        table.Renderer().HoverSelection = {tskHeader, -1, 0, -1};
        RenderTableView(table, 96, 0, 0);
        const QImage& overlay = table.Renderer().OverlayBitmap();
        bool marked = false;
        // Scans for any pixel of the overlay with nonzero alpha.
        for (int y = 0; y < overlay.height() && !marked; ++y)
            for (int x = 0; x < overlay.width() && !marked; ++x)
                marked = qAlpha(overlay.pixel(x, y)) != 0;
        // In mode 1 the hovered disabled action leaves pixels in the overlay; in mode 2 the
        // overlay stays fully transparent.
        EXPECT_EQ(marked, mode == 1) << mode;
    }
}

} // namespace

namespace {

// The widget in a window-sized parent, scrolled, at 96 and 192 dpi: BRELVO_SHOTS_DIR gets them.
TEST_F(TableGraphicsTest, WidgetShots) {
    // Writes nothing and skips unless the target folder is set.
    if (!std::getenv("BRELVO_SHOTS_DIR"))
        GTEST_SKIP();
    const TBrelvo3Style critical = DeriveBrelvo3Style(Brelvo3Style, ColorsCritical);
    for (bool dark : {false, true}) {
        const TBrelvo3Style& style = dark ? critical : Brelvo3Style;
        SetMainWindowColor(style.Window.BackgroundColor);
        for (double ratio : {1.0, 2.0}) {
            TScreenResolutionScope screen(96, ratio);
            QWidget parent;
            parent.resize(880, 400);
            TBrelvo3Table table(&parent);
            table.SetAlign(alClient);
            table.SetDesignSettings(style.Table);
            QAction add("Add email address...");
            QAction remove("Remove");
            SetActionImageIndex(add, siActionStart);
            SetActionImageIndex(remove, siActionDelete);
            FillSampleTable(table, add, remove);
            table.BeginUpdate();
            TBrelvo3TableDataCategory* more = table.Data().AddCategory("Breached services");
            for (int i = 0; i < 30; ++i)
                more->AddEntry()->Items().AssignMarkup(
                    {"Service " + std::to_string(i), "2020-01-01",
                     "{progress:" + std::to_string(i * 4) + "}",
                     i % 3 ? "{checkbox:false}" : "{checkbox:true}"});
            more->SetOpened(true);
            table.EndUpdate();
            parent.show();
            // Scrolled 60 logical pixels, with a row hovered, so the shots show a scrolled view
            // with a mark.
            table.ScrollBar()->setValue(60);
            table.Renderer().HoverSelection = {tskEntry, 0, 2, 0};
            SaveShot(RenderControlImage(table), std::string("table-widget-") +
                                                    (dark ? "critical-" : "standard-") +
                                                    std::to_string(int(96 * ratio)) + ".png");
        }
    }
}

} // namespace

namespace {

// A window made shorter and taller again draws into the same layer memory what a new window of
// that size draws; a copy of a layer taken out keeps its pixels while the table scrolls and
// resizes on.
TEST_F(TableGraphicsTest, ResizedWindowKeepsTheLayersMemory) {
    for (double ratio : {1.0, 2.0}) {
        SCOPED_TRACE(ratio);
        TScreenResolutionScope screen(96, ratio);
        QAction add("Add");
        QAction remove("Remove");
        // Parent is declared first, so it exists when Table is created as its child, and it
        // deletes Table when it goes.
        struct TWindow {
            QWidget Parent;
            TBrelvo3Table* Table = new TBrelvo3Table(&Parent);
        };
        // Shown at `size` with the pointer on the first category's caption, so a mark lies
        // over the band.
        const auto open = [&](TWindow& w, QSize size) {
            w.Parent.resize(size);
            w.Table->SetAlign(alClient);
            FillSampleTable(*w.Table, add, remove);
            w.Table->BeginUpdate();
            TBrelvo3TableDataCategory* more = w.Table->Data().AddCategory("More");
            for (int i = 0; i < 30; ++i)
                more->AddEntry()->Items().Assign({"Row " + std::to_string(i), "x", "", "y"});
            more->SetOpened(true);
            w.Table->EndUpdate();
            w.Parent.show();
            // The window must be exposed before the mouse move, so the pointer's mark is drawn.
            EXPECT_TRUE(QTest::qWaitForWindowExposed(&w.Parent));
            QTest::mouseMove(w.Table, QPoint(200, 45));
        };
        const auto shown = [](TWindow& w, QSize size, int scroll) {
            w.Parent.resize(size);
            w.Table->ScrollBar()->setValue(scroll);
            return RenderControlImage(*w.Table);
        };
        // Sizes and scroll positions in turn, the last taller than ever (new memory, drawn
        // whole); first what a new window shows at each.
        const std::vector<std::pair<QSize, int>> steps = {
            {{880, 200}, 0},   {{880, 120}, 0},   {{860, 250}, 0}, {{880, 300}, 0},
            {{880, 300}, 200}, {{880, 200}, 200}, {{880, 420}, 0}};
        std::vector<QImage> expected;
        // Each step is first shown by a fresh window, giving the expected picture.
        for (const auto& [size, scroll] : steps) {
            TWindow fresh;
            open(fresh, size);
            expected.push_back(shown(fresh, size, scroll));
        }

        TWindow w;
        open(w, QSize(880, 300));
        const TBrelvo3TableBitmapCreator& r = w.Table->Renderer();
        shown(w, QSize(880, 300), 0);
        // The hover mark from open must lie in the overlay, so the overlay's memory is in use.
        ASSERT_FALSE(r.OverlayEmpty());
        // Buffer addresses after the first showing; until a copy is taken, every step must reuse
        // them.
        const uchar* band = r.Bitmap().constBits();
        const uchar* overlay = r.OverlayBitmap().constBits();
        const uchar* combined = r.CombinedBitmap().constBits();
        QImage taken, pixels;
        for (size_t i = 0; i < steps.size(); ++i) {
            const auto [size, scroll] = steps[i];
            // At the first scrolled step, a shallow copy of the band is taken and its pixels are
            // kept in a deep copy.
            if (scroll > 0 && taken.isNull()) {
                // Scrolled past the band, which moves its kept rows: not within a copy taken out.
                taken = r.Bitmap();
                pixels = taken.copy();
            }
            EXPECT_TRUE(shown(w, size, scroll) == expected[i]) << i;
            if (taken.isNull()) {
                EXPECT_EQ(r.Bitmap().constBits(), band) << i;
                EXPECT_EQ(r.OverlayBitmap().constBits(), overlay) << i;
                EXPECT_EQ(r.CombinedBitmap().constBits(), combined) << i;
            }
        }
        // QImage shares pixels until one side writes. The renderer's later drawing must leave the
        // copy's pixels as they were.
        EXPECT_TRUE(taken == pixels);
        // The renderer now draws into other memory than the copy it gave out.
        EXPECT_NE(r.Bitmap().constBits(), taken.constBits());
    }
}

} // namespace

namespace {

// Inside a scroll box the view is the box's window; a strip exposed by scrolling is drawn from
// it without resizing the layers.
TEST_F(TableGraphicsTest, ScrollBoxStripsKeepTheView) {
    QScrollArea box;
    box.resize(880, 200);
    box.setFrameShape(QFrame::NoFrame);
    // With both bars off, the box shows exactly 880x200 of the table.
    box.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    box.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* table = new TBrelvo3Table;
    // A height of 10 to start with; the table takes its height from its content once it is in the
    // box.
    table->resize(880, 10);
    QAction add("Add");
    QAction remove("Remove");
    FillSampleTable(*table, add, remove);
    table->BeginUpdate();
    TBrelvo3TableDataCategory* more = table->Data().AddCategory("More");
    for (int i = 0; i < 40; ++i)
        more->AddEntry()->Items().Assign({"Row " + std::to_string(i), "x", "", "y"});
    more->SetOpened(true);
    table->EndUpdate();
    box.setWidget(table);
    box.show();
    const QImage full = RenderTableView(*table, 96, 0, 0);
    box.verticalScrollBar()->setValue(300);
    // After scrolling to 300, the table's visible part is rows 300 to 499.
    ASSERT_EQ(table->visibleRegion().boundingRect(), QRect(0, 300, 880, 200));

    QImage strip(880, 50, QImage::Format_ARGB32_Premultiplied);
    // Renders a strip inside the visible part, as a scroll would expose it.
    table->render(&strip, QPoint(), QRegion(0, 450, 880, 50));
    // Drawing the strip leaves the renderer's view at the box's window, 300 and 200.
    EXPECT_EQ(table->Renderer().ViewTop(), 300);
    EXPECT_EQ(table->Renderer().ViewHeight(), 200);
    EXPECT_TRUE(strip == full.copy(0, 450, 880, 50));
}

} // namespace

namespace {

// Bodies of pictures and embedded controls: the picture is stretched into the body less its
// padding; the control sits over its body, in logical pixels, and follows the scroll position.
TEST_F(TableGraphicsTest, PictureAndControlBodies) {
    for (double ratio : {1.0, 2.0}) {
        TScreenResolutionScope screen(96, ratio);
        QWidget parent;
        parent.resize(880, 200);
        TBrelvo3Table table(&parent);
        table.SetAlign(alClient);
        QImage picture(40, 30, QImage::Format_ARGB32_Premultiplied);
        picture.fill(Qt::red);
        // The control is sized in logical pixels and is a child of the table.
        QWidget* embedded = new QWidget(&table);
        embedded->resize(100, 50);
        table.BeginUpdate();
        TBrelvo3TableDataCategory* pictures = table.Data().AddCategory("Picture");
        pictures->Kind = tckPicture;
        pictures->Picture = &picture;
        pictures->SetOpened(true);
        TBrelvo3TableDataCategory* controls = table.Data().AddCategory("Control");
        controls->Kind = tckControl;
        controls->Control = embedded;
        controls->SetOpened(true);
        TBrelvo3TableDataCategory* rows = table.Data().AddCategory("Rows");
        for (int i = 0; i < 20; ++i)
            rows->AddEntry()->Items().Add("row");
        rows->SetOpened(true);
        table.EndUpdate();
        parent.show();

        TBrelvo3TableBitmapCreator& r = table.Renderer();
        const TBrelvoTableDesignSettings& d = table.DesignSettings();
        const TRect body = r.CategoryRects[0];
        // The body is the picture's 30 pixels plus padding, at both ratios.
        EXPECT_EQ(body.Height(), 30 + d.CategoryBottomPaddingPixels()) << ratio;
        const QImage image = RenderControlImage(table);
        // The picture's red is drawn just inside the top-left corner and just above the bottom
        // padding on the right.
        EXPECT_EQ(image.pixel(body.Left + 1, body.Top + 1), qRgb(255, 0, 0)) << ratio;
        EXPECT_EQ(image.pixel(body.Right - 2, body.Bottom - d.CategoryBottomPaddingPixels() - 1),
                  qRgb(255, 0, 0))
            << ratio;

        const TRect controlBody = r.CategoryRects[1];
        // The control's 50 logical pixels become device pixels in the body, 100 at ratio 2.
        EXPECT_EQ(controlBody.Height(), NearestInt(50 * ratio) + d.CategoryBottomPaddingPixels());
        // The control's logical position is the body's device position divided by the ratio.
        EXPECT_EQ(embedded->y(), NearestInt(controlBody.Top / ratio)) << ratio;
        EXPECT_EQ(embedded->x(), NearestInt(controlBody.Left / ratio)) << ratio;
        table.ScrollBar()->setValue(20);
        table.ScrollBar()->triggerAction(QAbstractSlider::SliderMove);
        // Scrolling by 20 logical pixels moves the control up by 20.
        EXPECT_EQ(embedded->y(), NearestInt(controlBody.Top / ratio) - 20) << ratio;
        // The picture body hits as a picture, and the control body hits as nothing.
        EXPECT_EQ(r.GetFieldAtMousePosition(body.Left + 2, body.Top + 2).Kind, tskPicture);
        EXPECT_EQ(r.GetFieldAtMousePosition(controlBody.Left + 2, controlBody.Top + 2).Kind,
                  tskNone);
    }
}

} // namespace
