#pragma once
// The content of a table: categories holding rows, rows holding one text per column, and the
// column headers shared by all categories. The model knows nothing about drawing; it reports every
// change upward (entry -> category -> data -> table) and moves a keyboard selection over the tree.
//
// Cell mark-up: a cell the program marked as mark-up (PutMarkup, AssignMarkup, SetCheckState)
// may be drawn as a switch ("{checkbox:true}", "{checkbox:false}") or a progress bar
// ("{progress:...}"). Every other text, names from the user or the service included, is drawn as
// the text it is, whatever it starts with.

#include "Brelvo3.UI.Controls.Table.Consts.h"
#include "Brelvo3.UI.Icons.h"
#include "Platform.Gui.Rect.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QWidget;
class QImage;
class TBrelvo3TableData;
class TBrelvo3TableDataCategory;
class TBrelvo3TableDataEntry;

// What changed, as the table's OnDataChanged reports it.
enum TBrelvo3TableDataType : int32_t {
    tdtHeaderText = 0,
    tdtHeaderNumber = 1,
    tdtHeaderShow = 2,
    tdtHeaderActions = 4,
    tdtCategoryCaption = 5,
    tdtEntries = 8,
};

// What a category shows as its body.
enum TBrelvo3TableCategoryKind : int32_t { tckEntries = 0, tckPicture = 1, tckControl = 2 };

// Cell texts of the mark-up switch.
inline constexpr const char* CheckboxTrueText = "{checkbox:true}";
inline constexpr const char* CheckboxFalseText = "{checkbox:false}";

// The texts of one row. Every change (put, add, clear, assign) reports itself through OnChange.
class TBrelvo3TableItems {
public:
    int32_t Count() const { return static_cast<int32_t>(FItems.size()); }
    bool IsEmpty() const { return FItems.empty(); }
    // Raises std::out_of_range for an index outside the list.
    const std::string& operator[](int32_t index) const { return FItems.at(Checked(index)); }
    const std::string& Get(int32_t index) const { return (*this)[index]; }
    // The text at `index`, or an empty text when the row has none there.
    const std::string& Text(int32_t index) const;
    const std::vector<std::string>& Strings() const { return FItems; }

    // Plain texts: never read as mark-up.
    void Put(int32_t index, std::string text);
    void Add(std::string text);
    void Clear();
    // Replaces all texts at once (one notification).
    void Assign(std::vector<std::string> texts);
    // Reads a comma text (items in double quotes keep blanks and commas).
    void SetCommaText(const std::string& text);

    // Texts the program made that may be mark-up; never pass a text from outside here.
    void PutMarkup(int32_t index, std::string text);
    void AssignMarkup(std::vector<std::string> texts);
    // The text at `index` was given as mark-up.
    bool IsMarkup(int32_t index) const;

    std::function<void()> OnChange;

private:
    static size_t Checked(int32_t index);
    void Changed();
    std::vector<std::string> FItems;
    // Parallel to FItems when any text is mark-up; empty otherwise.
    std::vector<bool> FMarkup;
};

class TBrelvo3TableDataEntryDataObject;

// Class descriptor of a row adapter: its virtual constructor.
class TBrelvo3TableDataEntryDataObjectClass {
public:
    virtual ~TBrelvo3TableDataEntryDataObjectClass() = default;
    virtual std::unique_ptr<TBrelvo3TableDataEntryDataObject>
    Create(TBrelvo3TableDataEntry* entry) const = 0;
};

template <class T, class TBase = TBrelvo3TableDataEntryDataObjectClass>
class TBrelvo3TableDataEntryDataObjectClassOf : public TBase {
public:
    std::unique_ptr<TBrelvo3TableDataEntryDataObject>
    Create(TBrelvo3TableDataEntry* entry) const override {
        return std::make_unique<T>(entry);
    }
};

// Base of row adapters: an object that produces the column texts of one row.
class TBrelvo3TableDataEntryDataObject {
public:
    explicit TBrelvo3TableDataEntryDataObject(TBrelvo3TableDataEntry* entry) : FEntry(entry) {}
    virtual ~TBrelvo3TableDataEntryDataObject() = default;
    TBrelvo3TableDataEntryDataObject(const TBrelvo3TableDataEntryDataObject&) = delete;
    TBrelvo3TableDataEntryDataObject& operator=(const TBrelvo3TableDataEntryDataObject&) = delete;

    virtual int32_t GetColumnCount() { return 0; }
    virtual std::string GetColumnText(int32_t /*column*/) { return {}; }
    // The column's text is mark-up the adapter made (a switch), not a name from outside.
    virtual bool IsColumnMarkup(int32_t /*column*/) { return false; }
    // Asks the row to take its texts again.
    void RefreshColumns();

    TBrelvo3TableDataEntry* Entry() const { return FEntry; }

private:
    TBrelvo3TableDataEntry* FEntry; // borrowed
};

// One row.
class TBrelvo3TableDataEntry {
public:
    TBrelvo3TableDataEntry();
    ~TBrelvo3TableDataEntry();
    TBrelvo3TableDataEntry(const TBrelvo3TableDataEntry&) = delete;
    TBrelvo3TableDataEntry& operator=(const TBrelvo3TableDataEntry&) = delete;

    TBrelvo3TableItems& Items() { return FItems; }
    const TBrelvo3TableItems& Items() const { return FItems; }

    TBrelvo3Icon Icon() const { return FIcon; }
    void SetIcon(TBrelvo3Icon icon);

    TBrelvo3TableDataEntryDataObject* DataObject() const { return FDataObject; }
    // Stores the object (ownership unchanged) and refreshes the texts from it.
    void SetDataObject(TBrelvo3TableDataEntryDataObject* object);
    bool OwnsDataObject() const { return FOwnsDataObject; }
    void SetOwnsDataObject(bool value) { FOwnsDataObject = value; }
    // Grows the texts to the adapter's column count and refills every text from it.
    void RefreshFromDataObject();

    // Index in the category; -1 without one. Kept by the category, so a change costs no search.
    int32_t GetIndex() const { return FCategory ? FIndex : -1; }
    bool GetCheckState(int32_t column) const;
    void SetCheckState(int32_t column, bool checked);

    TBrelvo3TableDataCategory* Category() const { return FCategory; }
    void SetCategory(TBrelvo3TableDataCategory* category) { FCategory = category; }

    // 0 normal, 1 positive, 2 negative: the font of the table's status columns.
    int32_t Status = 0;
    // Free for the screen's use.
    int32_t Tag = 0;
    // Shown as the row's tooltip where no cut text is under the pointer; empty: none.
    std::string Hint;
    // The row's rectangle in content coordinates, written by the layout.
    TRect Bounds;

private:
    void DoItemsChanged();

    TBrelvo3TableItems FItems;
    TBrelvo3Icon FIcon = siNone;
    TBrelvo3TableDataEntryDataObject* FDataObject = nullptr;
    bool FOwnsDataObject = false;
    TBrelvo3TableDataCategory* FCategory = nullptr; // borrowed
    int32_t FIndex = -1;
    friend class TBrelvo3TableDataCategory;
};

// A caption line and a body: rows, a picture or an embedded control.
class TBrelvo3TableDataCategory {
public:
    TBrelvo3TableDataCategory() = default;
    TBrelvo3TableDataCategory(const TBrelvo3TableDataCategory&) = delete;
    TBrelvo3TableDataCategory& operator=(const TBrelvo3TableDataCategory&) = delete;

    int32_t Count() const { return static_cast<int32_t>(FEntries.size()); }
    // Raises std::out_of_range for an index outside the list.
    TBrelvo3TableDataEntry* GetEntry(int32_t index) const;
    // Appends a row; with a class, the row gets (and owns) a new adapter of that class.
    TBrelvo3TableDataEntry* AddEntry(const TBrelvo3TableDataEntryDataObjectClass* cls = nullptr);
    // Removes and frees every row (no notification; rebuild inside the table's update bracket).
    void Clear();
    // Removes and frees one row and reports the change.
    void Delete(int32_t index);
    int32_t IndexOf(const TBrelvo3TableDataEntry* entry) const;

    const std::string& Caption() const { return FCaption; }
    void SetCaption(const std::string& text);
    bool Collapsible() const { return FCollapsible; }
    void SetCollapsible(bool value);
    bool Opened() const { return FOpened; }
    void SetOpened(bool value);
    bool ShowCategoryCaption() const { return FShowCategoryCaption; }
    void SetShowCategoryCaption(bool value);
    bool ShowHeaders() const { return FShowHeaders; }
    void SetShowHeaders(bool value);

    // Plain fields, no notification.
    int32_t Kind = tckEntries;
    bool ShowEntryCount = true;
    const QImage* Picture = nullptr; // kind 1, borrowed
    QWidget* Control = nullptr;      // kind 2, borrowed

    TBrelvo3TableData* Data() const { return FData; }
    void SetData(TBrelvo3TableData* data) { FData = data; }

    // A row's texts or icon changed.
    void DoEntryChanged(TBrelvo3TableDataEntry* entry);

private:
    std::vector<std::unique_ptr<TBrelvo3TableDataEntry>> FEntries;
    std::string FCaption;
    bool FCollapsible = true;
    bool FOpened = false;
    bool FShowCategoryCaption = true;
    bool FShowHeaders = true;
    TBrelvo3TableData* FData = nullptr; // borrowed
};

// Recalculates the table's height; the table implements it and the data reaches it by Owner.
class IBrelvo3TableSizeChangeInterface {
public:
    virtual void DoTableSizeChanged() = 0;

protected:
    ~IBrelvo3TableSizeChangeInterface() = default;
};

// The categories of a table.
class TBrelvo3TableData {
public:
    TBrelvo3TableData() = default;
    TBrelvo3TableData(const TBrelvo3TableData&) = delete;
    TBrelvo3TableData& operator=(const TBrelvo3TableData&) = delete;

    int32_t Count() const { return static_cast<int32_t>(FCategories.size()); }
    // Raises std::out_of_range for an index outside the list.
    TBrelvo3TableDataCategory* GetCategory(int32_t index) const;
    TBrelvo3TableDataCategory* AddCategory(const std::string& caption);
    // Removes and frees every category (no notification).
    void Clear();
    int32_t IndexOf(const TBrelvo3TableDataCategory* category) const;

    void DoCategoryChanged(TBrelvo3TableDataCategory* category);
    void DoDataChanged(TBrelvo3TableDataType kind);
    void DoEntryChanged(TBrelvo3TableDataCategory* category, int32_t entryIndex,
                        TBrelvo3TableDataEntry* entry);
    void DoCategoryOpenChanged(TBrelvo3TableDataCategory* category);

    // Keyboard moves of the focus; true when the selection (or a category's open state) changed.
    bool KeyDownArrowPress(TBrelvoTableSelection& selection);
    bool KeyUpArrowPress(TBrelvoTableSelection& selection);
    bool KeyLeftArrowPress(TBrelvoTableSelection& selection);
    bool KeyRightArrowPress(TBrelvoTableSelection& selection);

    std::function<void(int32_t, TBrelvo3TableDataCategory*)> OnCategoryChanged;
    std::function<void(TBrelvo3TableDataType)> OnDataChanged;
    std::function<void(int32_t, TBrelvo3TableDataCategory*, int32_t, TBrelvo3TableDataEntry*)>
        OnEntryChanged;
    // The table that owns the data; borrowed.
    IBrelvo3TableSizeChangeInterface* Owner = nullptr;

private:
    std::vector<std::unique_ptr<TBrelvo3TableDataCategory>> FCategories;
};

enum TBrelvo3Alignment : int32_t { haLeft = 0, haRight = 1, haCenter = 2 };

// Width specs of a column header besides a fixed width in device pixels.
inline constexpr int32_t ColumnWidthFit = -1;
inline constexpr int32_t ColumnWidthFill = -2;

class TBrelvo3TableHeaderList;

// A column header (the table's header line is another class, in the table unit).
class TBrelvo3TableColumnHeader {
public:
    std::string Caption;
    TBrelvo3Alignment Alignment = haLeft;
    // > 0 fixed width in device pixels; -1 fit to the widest text; -2 fill.
    int32_t WidthSpec = ColumnWidthFit;
    // Upper bound of the computed width; -1 none.
    int32_t MaxWidth = -1;
    // Computed by the layout.
    int32_t Left = 0;
    int32_t Width = 0;
    TBrelvo3TableHeaderList* List = nullptr; // borrowed
};

class TBrelvo3TableHeaderList {
public:
    TBrelvo3TableHeaderList() = default;
    TBrelvo3TableHeaderList(const TBrelvo3TableHeaderList&) = delete;
    TBrelvo3TableHeaderList& operator=(const TBrelvo3TableHeaderList&) = delete;

    int32_t Count() const { return static_cast<int32_t>(FHeaders.size()); }
    // Raises std::out_of_range for an index outside the list.
    TBrelvo3TableColumnHeader* GetHeader(int32_t index) const;
    TBrelvo3TableColumnHeader* AddHeader(const std::string& caption, int32_t widthSpec,
                                         TBrelvo3Alignment alignment);
    TBrelvo3TableColumnHeader* InsertHeader(int32_t index, const std::string& caption,
                                            int32_t widthSpec, TBrelvo3Alignment alignment);
    void Clear() { FHeaders.clear(); }

private:
    std::vector<std::unique_ptr<TBrelvo3TableColumnHeader>> FHeaders;
};
