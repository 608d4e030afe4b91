/*
 * Tests the table data model: categories and entries, cell texts with their mark-up flags, change
 * notifications, entry indexes, embedded controls, data-object adapters, column headers and
 * keyboard moves of a selection. TRecorder hooks every callback of a data object, plus its owner's
 * size request, into one log. Tests drain that log with Take between steps, so each expectation
 * sees only the notifications of the last step, in the order they were sent. Build turns a short
 * spec string into categories so the navigation cases fit in a table.
 */
#include "Brelvo3.UI.Controls.Table.Data.h"

#include <QWidget>
#include <gtest/gtest.h>
#include <sstream>

namespace {

// Records every notification of a data object and the size-change requests of its owner.
class TRecorder : public IBrelvo3TableSizeChangeInterface {
public:
    // Becomes the data's Owner, which routes size requests to DoTableSizeChanged, and sets the
    // three callbacks. Each callback appends one token, with its indexes, to the log.
    explicit TRecorder(TBrelvo3TableData& data) {
        data.Owner = this;
        data.OnCategoryChanged = [this](int32_t index, TBrelvo3TableDataCategory*) {
            Log << "category(" << index << ") ";
        };
        data.OnDataChanged = [this](TBrelvo3TableDataType kind) { Log << "data(" << kind << ") "; };
        data.OnEntryChanged = [this](int32_t category, TBrelvo3TableDataCategory*, int32_t entry,
                                     TBrelvo3TableDataEntry*) {
            Log << "entry(" << category << "," << entry << ") ";
        };
    }
    void DoTableSizeChanged() override { Log << "size "; }
    // Returns the log and empties it, so the next Take starts from nothing.
    std::string Take() {
        std::string result = Log.str();
        Log.str({});
        return result;
    }
    std::ostringstream Log;
};

// An adapter with three columns whose text for column n is "c" followed by n. The static Freed
// counter lets a test check that both an owned and an unowned adapter are destroyed.
class TThreeColumns : public TBrelvo3TableDataEntryDataObject {
public:
    using TBrelvo3TableDataEntryDataObject::TBrelvo3TableDataEntryDataObject;
    ~TThreeColumns() override { ++Freed; }
    int32_t GetColumnCount() override { return 3; }
    std::string GetColumnText(int32_t column) override { return "c" + std::to_string(column); }
    static inline int Freed = 0;
};

// A function-local static descriptor, built on first use. Passing it to AddEntry makes the entry
// create and own a TThreeColumns.
const TBrelvo3TableDataEntryDataObjectClass& ThreeColumnsClass() {
    static const TBrelvo3TableDataEntryDataObjectClassOf<TThreeColumns> descriptor;
    return descriptor;
}

TEST(TableDataTest, NewCategoryDefaults) {
    TBrelvo3TableData data;
    TBrelvo3TableDataCategory* category = data.AddCategory("C");
    EXPECT_TRUE(category->Collapsible());
    EXPECT_TRUE(category->ShowCategoryCaption());
    EXPECT_TRUE(category->ShowEntryCount);
    EXPECT_TRUE(category->ShowHeaders());
    EXPECT_FALSE(category->Opened());
    EXPECT_EQ(category->Kind, tckEntries);
    EXPECT_EQ(category->Data(), &data);
    // A new entry starts with no cell texts.
    EXPECT_EQ(category->AddEntry()->Items().Count(), 0);
}

TEST(TableDataTest, NotificationPaths) {
    TBrelvo3TableData data;
    TRecorder recorder(data);

    // The caption is set before the category joins the list; an empty caption sends nothing.
    TBrelvo3TableDataCategory* first = data.AddCategory("First");
    // The caption is set while the category is not yet in the list, so the category notification
    // carries index -1 and is followed by one data notification.
    EXPECT_EQ(recorder.Take(), "category(-1) data(5) ");
    data.AddCategory("");
    EXPECT_EQ(recorder.Take(), "");

    first->SetCaption("First");
    // Setting the same caption again sends nothing. Only a real change notifies.
    EXPECT_EQ(recorder.Take(), "");
    first->SetCaption("Renamed");
    EXPECT_EQ(recorder.Take(), "category(0) data(5) ");

    TBrelvo3TableDataEntry* entry = first->AddEntry();
    // Adding an entry sends only a data notification, with no entry notification.
    EXPECT_EQ(recorder.Take(), "data(8) ");
    entry->Items().Add("A");
    entry->Items().Add("x");
    // The two Add calls notify too; their log is dropped so the next check sees only
    // SetCheckState.
    recorder.Take();
    entry->SetCheckState(1, true);
    EXPECT_EQ(recorder.Take(), "entry(0,0) data(8) ");
    // SetCheckState stores mark-up text in column 1 and leaves column 0 untouched.
    EXPECT_EQ(entry->Items().Strings(), (std::vector<std::string>{"A", "{checkbox:true}"}));
    EXPECT_TRUE(entry->GetCheckState(1));
    entry->Items().Put(1, "{Checkbox:True}");
    // Put stores plain text, so even a text that reads as checkbox mark-up is no longer a checked
    // state.
    EXPECT_FALSE(entry->GetCheckState(1));
    // A column past the last text reads as unchecked rather than failing.
    EXPECT_FALSE(entry->GetCheckState(7));
    recorder.Take();

    entry->SetIcon(siActionDelete);
    EXPECT_EQ(recorder.Take(), "entry(0,0) data(8) ");
    entry->SetIcon(siActionDelete);
    EXPECT_EQ(recorder.Take(), "");

    // Open state and visibility flags only ask for a new height, and only on a change.
    first->SetOpened(true);
    first->SetCollapsible(false);
    first->SetShowCategoryCaption(false);
    first->SetShowHeaders(false);
    // Each of the four setters asks for one new height and sends no data notification. Repeating
    // them with the same values sends nothing.
    EXPECT_EQ(recorder.Take(), "size size size size ");
    first->SetOpened(true);
    first->SetCollapsible(false);
    first->SetShowCategoryCaption(false);
    first->SetShowHeaders(false);
    EXPECT_EQ(recorder.Take(), "");
}

// Only texts the program marks are mark-up: a text from outside that looks like mark-up stays a
// text, and a plain change of a mark-up cell makes it plain again.
TEST(TableDataTest, MarkupIsWhatTheProgramMarks) {
    TBrelvo3TableData data;
    TBrelvo3TableDataEntry* entry = data.AddCategory("C")->AddEntry();
    // Assign stores plain texts, so mark-up-looking input stays text and column 0 reads as
    // unchecked.
    entry->Items().Assign({"{checkbox:true}", "{progress:75|mine}"});
    EXPECT_FALSE(entry->Items().IsMarkup(0) || entry->Items().IsMarkup(1));
    EXPECT_FALSE(entry->GetCheckState(0));

    entry->SetCheckState(1, true);
    EXPECT_TRUE(entry->Items().IsMarkup(1));
    EXPECT_FALSE(entry->Items().IsMarkup(0));
    EXPECT_TRUE(entry->GetCheckState(1));
    // A plain Put over a mark-up cell clears its mark-up flag.
    entry->Items().Put(1, "{checkbox:true}");
    EXPECT_FALSE(entry->Items().IsMarkup(1));
    EXPECT_FALSE(entry->GetCheckState(1));

    // AssignMarkup flags both texts it is given, while a later Add stays plain.
    entry->Items().AssignMarkup({"{progress:1}", "x"});
    entry->Items().Add("{checkbox:true}");
    EXPECT_TRUE(entry->Items().IsMarkup(0) && entry->Items().IsMarkup(1));
    // Index 2 is plain, and indexes 3 and -1 are out of range; IsMarkup returns false for all of
    // them.
    EXPECT_FALSE(entry->Items().IsMarkup(2) || entry->Items().IsMarkup(3) ||
                 entry->Items().IsMarkup(-1));
    // Clear also drops the flags, so the text added afterwards at index 0 is plain.
    entry->Items().Clear();
    entry->Items().Add("{checkbox:true}");
    EXPECT_FALSE(entry->Items().IsMarkup(0));
}

// Rows know their place: a change reports the right index after rows before it went away.
TEST(TableDataTest, EntryIndexesFollowDeletes) {
    TBrelvo3TableData data;
    TRecorder recorder(data);
    TBrelvo3TableDataCategory* category = data.AddCategory("");
    std::vector<TBrelvo3TableDataEntry*> entries;
    for (int i = 0; i < 5; ++i)
        entries.push_back(category->AddEntry());
    // Deleting index 1 and then index 0 moves entries[2], [3] and [4] to indexes 0, 1 and 2.
    category->Delete(1);
    category->Delete(0);
    recorder.Take();
    entries[4]->Items().Add("x");
    // A change to the entry that was fifth reports its current index, 2.
    EXPECT_EQ(recorder.Take(), "entry(0,2) data(8) ");
    EXPECT_EQ(entries[2]->GetIndex(), 0);
    EXPECT_EQ(category->IndexOf(entries[3]), 1);
    // A different category does not hold the entry, so IndexOf returns -1.
    EXPECT_EQ(data.AddCategory("")->IndexOf(entries[3]), -1);
    TBrelvo3TableDataEntry loose;
    // An entry in no category has index -1.
    EXPECT_EQ(loose.GetIndex(), -1);
}

TEST(TableDataTest, OpenStateDrivesTheEmbeddedControl) {
    TBrelvo3TableData data;
    QWidget parent;
    QWidget* control = new QWidget(&parent);
    // The parent is shown so that isVisible reflects only the child's own shown or hidden state.
    parent.show();
    TBrelvo3TableDataCategory* category = data.AddCategory("C");
    category->Kind = tckControl;
    category->Control = control;
    control->hide();
    category->SetOpened(true);
    EXPECT_TRUE(control->isVisible());
    control->hide();
    // Opening an already opened category does not touch the control, so the control stays hidden.
    category->SetOpened(true); // unchanged: the control is left alone
    EXPECT_FALSE(control->isVisible());
    category->SetOpened(false);
    EXPECT_FALSE(control->isVisible());
}

TEST(TableDataTest, DataObjectFillsAndOwnsItsRow) {
    TThreeColumns::Freed = 0;
    {
        TBrelvo3TableData data;
        TRecorder recorder(data);
        TBrelvo3TableDataCategory* category = data.AddCategory("");
        // Created from the descriptor, the adapter belongs to the entry and fills the three texts
        // c0, c1 and c2.
        TBrelvo3TableDataEntry* entry = category->AddEntry(&ThreeColumnsClass());
        EXPECT_TRUE(entry->OwnsDataObject());
        EXPECT_EQ(entry->DataObject()->Entry(), entry);
        EXPECT_EQ(entry->Items().Strings(), (std::vector<std::string>{"c0", "c1", "c2"}));
        // Three adds and three puts, then the row itself.
        const std::string log = recorder.Take();
        // The last eight characters are the row's own data notification, sent after the three adds
        // and three puts.
        EXPECT_EQ(log.substr(log.size() - 8), "data(8) ");

        // Surplus texts stay and are refilled too.
        TBrelvo3TableDataEntry* five = category->AddEntry();
        five->Items().Assign({"a", "b", "c", "d", "e"});
        TThreeColumns adapter(five);
        // The adapter reports three columns, yet all five existing texts are refilled through
        // GetColumnText, giving c3 and c4 as well.
        five->SetDataObject(&adapter);
        EXPECT_EQ(five->Items().Strings(),
                  (std::vector<std::string>{"c0", "c1", "c2", "c3", "c4"}));
        // Detaching an unowned adapter leaves it alive; it is destroyed when the stack frame ends.
        five->SetDataObject(nullptr); // not owned: the adapter on the stack frees itself
    }
    // Two destructions: the owned adapter freed with the data, and the one on the stack.
    EXPECT_EQ(TThreeColumns::Freed, 2);
}

TEST(TableDataTest, HeaderListAddsAndInserts) {
    TBrelvo3TableHeaderList headers;
    headers.AddHeader("A", 100, haLeft);
    headers.AddHeader("C", ColumnWidthFit, haRight);
    // Inserting at index 1 moves "C" to index 2 and returns the new header.
    TBrelvo3TableColumnHeader* b = headers.InsertHeader(1, "B", ColumnWidthFill, haCenter);
    ASSERT_EQ(headers.Count(), 3);
    EXPECT_EQ(headers.GetHeader(1), b);
    EXPECT_EQ(headers.GetHeader(2)->Caption, "C");
    // A header starts with MaxWidth -1 and a back-pointer to its list.
    EXPECT_EQ(b->MaxWidth, -1);
    EXPECT_EQ(b->List, &headers);
    // GetHeader checks its index and throws std::out_of_range past the end.
    EXPECT_THROW(headers.GetHeader(3), std::out_of_range);
}

// A table of categories: "o" opened, "c" closed; digits are row counts; "p" a picture block.
struct TShape {
    const char* Spec;
};

// The spec is read in steps of three characters: open state, body and separator. For example, "o2
// c1 " builds an opened category with two rows and a closed one with one row. The loop needs only
// the first two characters of a step, so an empty spec builds nothing and a last pair without a
// blank still counts.
void Build(TBrelvo3TableData& data, const std::string& spec) {
    for (size_t i = 0; i + 1 < spec.size(); i += 3) {
        TBrelvo3TableDataCategory* category = data.AddCategory("");
        // A digit body gives its value as the row count (body - '0'); 'p' makes a picture category
        // with no rows.
        const char body = spec[i + 1];
        if (body == 'p')
            category->Kind = tckPicture;
        else
            for (int row = 0; row < body - '0'; ++row)
                category->AddEntry();
        if (spec[i] == 'o')
            category->SetOpened(true);
    }
}

// Formats kind, category and entry as a comma-separated string, the form the cases expect.
std::string Show(const TBrelvoTableSelection& s) {
    return std::to_string(s.Kind) + "," + std::to_string(s.Category) + "," +
           std::to_string(s.Entry);
}

TEST(TableDataTest, KeyboardMoves) {
    enum TKey { Down, Up, Left, Right };
    struct TCase {
        const char* Shape; // categories: open state and rows, separated by blanks
        TKey Key;
        TBrelvoTableSelection From;
        bool Result;
        const char* To;
    };
    // Each case starts from a fresh table. A false result does not mean the selection is
    // untouched: from the kinds 9 and 0 the selection is reset to 1,-1,-1. The "op c1" case shows
    // Down passing over a picture body to the next category.
    const TCase cases[] = {
        {"", Down, {1, -1, -1, 0}, false, "1,-1,-1"},
        {"c0 ", Down, {1, -1, -1, 0}, true, "2,0,-1"},
        {"c0 ", Down, {2, 0, -1, 0}, false, "2,0,-1"},
        {"o2 c1 ", Down, {2, 0, -1, 0}, true, "3,0,0"},
        {"c2 c1 ", Down, {2, 0, -1, 0}, true, "2,1,-1"},
        {"op c1 ", Down, {2, 0, -1, 0}, true, "2,1,-1"}, // a picture has no rows
        {"o2 c1 ", Down, {3, 0, 0, 0}, true, "3,0,1"},
        {"o2 c1 ", Down, {4, 0, 1, 0}, true, "2,1,-1"},
        {"o2 o1 ", Down, {3, 1, 0, 0}, false, "3,1,0"},
        {"o2 c1 ", Down, {5, 0, 0, 0}, true, "2,1,-1"},
        {"o2 ", Down, {9, 0, 0, 0}, false, "1,-1,-1"},
        {"o2 ", Down, {0, 0, 0, 0}, false, "1,-1,-1"},
        {"o2 ", Up, {1, -1, -1, 0}, false, "1,-1,-1"},
        {"o2 ", Up, {2, 0, -1, 0}, true, "1,-1,-1"},
        {"o2 o1 o3 ", Up, {3, 2, 0, 0}, true, "2,2,-1"},
        {"o2 o1 o3 ", Up, {2, 2, -1, 0}, true, "3,1,0"},
        {"o2 c1 o3 ", Up, {2, 2, -1, 0}, true, "2,1,-1"},
        {"o0 o3 ", Up, {2, 1, -1, 0}, true, "2,0,-1"},
        {"op o3 ", Up, {2, 1, -1, 0}, true, "5,0,0"},
        {"o2 ", Up, {4, 0, 1, 0}, true, "4,0,0"},
        {"op ", Up, {5, 0, 0, 0}, true, "2,0,-1"},
        {"o2 ", Up, {7, 0, 0, 0}, false, "1,-1,-1"},
        {"o2 ", Left, {3, 0, 1, 0}, true, "4,0,1"},
        {"o2 ", Left, {4, 0, 1, 0}, true, "2,0,-1"},
        {"c2 ", Left, {4, 0, 1, 0}, false, "4,0,1"},
        {"o2 ", Left, {2, 0, -1, 0}, true, "2,0,-1"},
        {"c2 ", Left, {2, 0, -1, 0}, false, "2,0,-1"},
        {"o2 ", Left, {1, -1, -1, 0}, false, "1,-1,-1"},
        {"o2 ", Right, {4, 0, 1, 0}, true, "3,0,1"},
        {"c2 ", Right, {2, 0, -1, 0}, true, "3,0,0"},
        {"o2 ", Right, {2, 0, -1, 0}, false, "2,0,-1"},
        {"c0 ", Right, {2, 0, -1, 0}, false, "2,0,-1"},
        {"cp ", Right, {2, 0, -1, 0}, true, "3,0,0"},
        {"c2 ", Right, {3, 0, 0, 0}, false, "3,0,0"},
    };
    for (const TCase& c : cases) {
        TBrelvo3TableData data;
        Build(data, c.Shape);
        // The press works on a copy, so c.From stays intact for the failure label.
        TBrelvoTableSelection s = c.From;
        bool result = false;
        switch (c.Key) {
        case Down:
            result = data.KeyDownArrowPress(s);
            break;
        case Up:
            result = data.KeyUpArrowPress(s);
            break;
        case Left:
            result = data.KeyLeftArrowPress(s);
            break;
        case Right:
            result = data.KeyRightArrowPress(s);
            break;
        }
        const std::string label =
            std::string(c.Shape) + " key " + std::to_string(c.Key) + " from " + Show(c.From);
        EXPECT_EQ(result, c.Result) << label;
        EXPECT_EQ(Show(s), c.To) << label;
    }
}

TEST(TableDataTest, LeftAndRightToggleEvenFixedCategories) {
    TBrelvo3TableData data;
    TRecorder recorder(data);
    Build(data, "c2 ");
    TBrelvo3TableDataCategory* category = data.GetCategory(0);
    // Makes the category non-collapsible; the arrow keys are expected to open and close it anyway.
    category->SetCollapsible(false);
    recorder.Take();
    TBrelvoTableSelection s{tskCategory, 0, -1, 0};
    EXPECT_TRUE(data.KeyRightArrowPress(s));
    EXPECT_TRUE(category->Opened());
    // Opening by key sends one size request and nothing else.
    EXPECT_EQ(recorder.Take(), "size ");
    // The selection is reset because the previous press may have moved it.
    s = {tskCategory, 0, -1, 0};
    EXPECT_TRUE(data.KeyLeftArrowPress(s));
    EXPECT_FALSE(category->Opened());
}

} // namespace
