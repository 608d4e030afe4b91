/*
 * Holds the table model. Each row keeps its cell texts in TBrelvo3TableItems, with a parallel flag
 * vector marking which texts were given as mark-up. Rows sit in categories, and categories sit in
 * TBrelvo3TableData. A text change fires the items' OnChange, which the entry forwards to its
 * category; the category calls the data's DoEntryChanged and DoDataChanged, which fire the table's
 * callbacks. Caption and display switches reach the Owner's DoTableSizeChanged. Rows may be
 * refilled from an adapter object. The four Key*ArrowPress methods move a selection over header,
 * captions, rows and body blocks, and Left and Right also close or open categories.
 */
#include "Brelvo3.UI.Controls.Table.Data.h"

#include "Platform.CommaText.h"

#include <QWidget>
#include <stdexcept>

// ---------------------------------------------------------------------------------------------
// TBrelvo3TableItems

const std::string& TBrelvo3TableItems::Text(int32_t index) const {
    // Returned by reference for any index outside the row, negative ones included, so readers such
    // as check-state and column-spanning code never throw; operator[] is the throwing access.
    static const std::string empty;
    if (index < 0 || index >= Count())
        return empty;
    return FItems[static_cast<size_t>(index)];
}

// Rejects only negative indexes. The upper bound is left to std::vector::at in each caller, which
// also raises std::out_of_range, so index 3 on a three-text row throws from at() instead of here.
size_t TBrelvo3TableItems::Checked(int32_t index) {
    if (index < 0)
        throw std::out_of_range("list index out of bounds");
    return static_cast<size_t>(index);
}

void TBrelvo3TableItems::Put(int32_t index, std::string text) {
    const size_t i = Checked(index);
    // The text is replaced before any flag changes, so a bad index throws with the row untouched.
    FItems.at(i) = std::move(text);
    // An empty FMarkup already means every text is plain, so the flag is cleared only when the
    // vector is in use and covers this index.
    if (i < FMarkup.size())
        FMarkup[i] = false;
    Changed();
}

void TBrelvo3TableItems::Add(std::string text) {
    FItems.push_back(std::move(text));
    // FMarkup stays empty (all plain) until some text is mark-up; once it is in use, the new text
    // gets a plain flag so both vectors keep one entry per text.
    if (!FMarkup.empty())
        FMarkup.push_back(false);
    Changed();
}

void TBrelvo3TableItems::Clear() {
    FItems.clear();
    FMarkup.clear();
    Changed();
}

void TBrelvo3TableItems::Assign(std::vector<std::string> texts) {
    FItems = std::move(texts);
    // Emptying the flags makes every new text plain, whatever was mark-up before.
    FMarkup.clear();
    Changed();
}

void TBrelvo3TableItems::PutMarkup(int32_t index, std::string text) {
    const size_t i = Checked(index);
    // Written through at() before the flags grow, so an index past the end throws without leaving
    // a half-grown FMarkup.
    FItems.at(i) = std::move(text);
    // Switches FMarkup from empty to one flag per text, with new flags plain. For example, four
    // texts and no flags followed by PutMarkup(2, ...) give flags false, false, true, false.
    FMarkup.resize(FItems.size(), false);
    FMarkup[i] = true;
    Changed();
}

void TBrelvo3TableItems::AssignMarkup(std::vector<std::string> texts) {
    FItems = std::move(texts);
    FMarkup.assign(FItems.size(), true);
    Changed();
}

bool TBrelvo3TableItems::IsMarkup(int32_t index) const {
    // False for a negative index, for one beyond the flags, and for every index while FMarkup is
    // empty.
    return index >= 0 && static_cast<size_t>(index) < FMarkup.size() &&
           FMarkup[static_cast<size_t>(index)];
}

void TBrelvo3TableItems::SetCommaText(const std::string& text) {
    // Goes through Assign, so parsed texts are always plain and the row reports one change.
    Assign(ReadCommaText(text));
}

void TBrelvo3TableItems::Changed() {
    // A row without a listener changes silently.
    if (OnChange)
        OnChange();
}

// ---------------------------------------------------------------------------------------------
// TBrelvo3TableDataEntryDataObject

void TBrelvo3TableDataEntryDataObject::RefreshColumns() {
    // Does nothing for an adapter built without a row.
    if (FEntry)
        FEntry->RefreshFromDataObject();
}

// ---------------------------------------------------------------------------------------------
// TBrelvo3TableDataEntry

TBrelvo3TableDataEntry::TBrelvo3TableDataEntry() {
    // The lambda holds this. The entry cannot be copied and the destructor clears the callback, so
    // the captured pointer is never used for another object.
    FItems.OnChange = [this] { DoItemsChanged(); };
}

TBrelvo3TableDataEntry::~TBrelvo3TableDataEntry() {
    FItems.OnChange = nullptr;
    // Only an adapter the entry owns is freed. AddEntry sets ownership when it makes the adapter
    // from a class, and a borrowed adapter is left alone.
    if (FOwnsDataObject)
        delete FDataObject;
}

void TBrelvo3TableDataEntry::SetIcon(TBrelvo3Icon icon) {
    if (icon == FIcon)
        return;
    FIcon = icon;
    // An icon change is reported like a text change, so category and table hear of it the same
    // way.
    DoItemsChanged();
}

void TBrelvo3TableDataEntry::SetDataObject(TBrelvo3TableDataEntryDataObject* object) {
    // Passing the current object does nothing. Passing null stores null, and the refresh below
    // then returns early, so the texts keep their last values.
    if (object == FDataObject)
        return;
    FDataObject = object;
    RefreshFromDataObject();
}

void TBrelvo3TableDataEntry::RefreshFromDataObject() {
    if (!FDataObject)
        return;
    // Missing columns are first appended as empty plain texts, each Add reporting a change. Texts
    // beyond the adapter's count are kept and are still refilled below.
    const int32_t columns = FDataObject->GetColumnCount();
    while (FItems.Count() < columns)
        FItems.Add(std::string());
    // Every existing text is asked for again, so a row with five texts and a three-column adapter
    // also asks for columns 3 and 4. Each Put or PutMarkup reports: refreshing a one-text row
    // against three columns gives two adds and three puts, five notifications.
    for (int32_t i = 0; i < FItems.Count(); ++i) {
        if (FDataObject->IsColumnMarkup(i))
            FItems.PutMarkup(i, FDataObject->GetColumnText(i));
        else
            FItems.Put(i, FDataObject->GetColumnText(i));
    }
}

bool TBrelvo3TableDataEntry::GetCheckState(int32_t column) const {
    // Checked only when the cell is flagged as mark-up and its text equals the true text byte for
    // byte; a plain cell holding the same text reads as unchecked.
    return FItems.IsMarkup(column) && FItems.Text(column) == CheckboxTrueText;
}

void TBrelvo3TableDataEntry::SetCheckState(int32_t column, bool checked) {
    // Writes through PutMarkup, so the cell is flagged and drawn as a switch. The column must
    // already exist, or std::out_of_range is raised.
    FItems.PutMarkup(column, checked ? CheckboxTrueText : CheckboxFalseText);
}

void TBrelvo3TableDataEntry::DoItemsChanged() {
    // A row outside any category drops its change reports.
    if (FCategory)
        FCategory->DoEntryChanged(this);
}

// ---------------------------------------------------------------------------------------------
// TBrelvo3TableDataCategory

TBrelvo3TableDataEntry* TBrelvo3TableDataCategory::GetEntry(int32_t index) const {
    // Negative indexes fail here and too large ones in at(); both raise std::out_of_range.
    if (index < 0)
        throw std::out_of_range("list index out of bounds");
    return FEntries.at(static_cast<size_t>(index)).get();
}

TBrelvo3TableDataEntry*
TBrelvo3TableDataCategory::AddEntry(const TBrelvo3TableDataEntryDataObjectClass* cls) {
    FEntries.push_back(std::make_unique<TBrelvo3TableDataEntry>());
    TBrelvo3TableDataEntry* entry = FEntries.back().get();
    // The new row is last, so its index is Count() - 1, kept in FIndex so later reports need no
    // search.
    entry->FIndex = Count() - 1;
    // The category is set before the adapter is attached, so the texts the adapter fills in
    // already report through this category with the right index.
    entry->SetCategory(this);
    if (cls) {
        // Ownership is set first, so the entry's destructor frees the adapter released from the
        // unique_ptr here.
        entry->SetOwnsDataObject(true);
        entry->SetDataObject(cls->Create(entry).release());
    }
    // One entries report for the append, after any per-text reports from the adapter's refresh.
    if (FData)
        FData->DoDataChanged(tdtEntries);
    return entry;
}

void TBrelvo3TableDataCategory::Clear() {
    // The unique_ptrs free every row; nothing is reported.
    FEntries.clear();
}

void TBrelvo3TableDataCategory::Delete(int32_t index) {
    if (index < 0 || index >= Count())
        throw std::out_of_range("list index out of bounds");
    // Erasing frees the row and shifts the following ones down, so their FIndex values are
    // renumbered from the removed position: deleting row 1 of 4 makes former rows 2 and 3 indexes
    // 1 and 2.
    FEntries.erase(FEntries.begin() + index);
    for (int32_t i = index; i < Count(); ++i)
        FEntries[static_cast<size_t>(i)]->FIndex = i;
    if (FData)
        FData->DoDataChanged(tdtEntries);
}

int32_t TBrelvo3TableDataCategory::IndexOf(const TBrelvo3TableDataEntry* entry) const {
    // Constant time through the stored index; null or a row of another category gives -1.
    return entry && entry->Category() == this ? entry->GetIndex() : -1;
}

void TBrelvo3TableDataCategory::SetCaption(const std::string& text) {
    // An unchanged caption reports nothing; a changed one reports the category first and then the
    // caption data change.
    if (text == FCaption)
        return;
    FCaption = text;
    if (FData) {
        FData->DoCategoryChanged(this);
        FData->DoDataChanged(tdtCategoryCaption);
    }
}

void TBrelvo3TableDataCategory::SetCollapsible(bool value) {
    if (value == FCollapsible)
        return;
    FCollapsible = value;
    // These display switches only tell the owner to recalculate its size.
    if (FData)
        FData->DoCategoryOpenChanged(this);
}

void TBrelvo3TableDataCategory::SetOpened(bool value) {
    if (value == FOpened)
        return;
    FOpened = value;
    // An embedded control is shown or hidden with the open state before the size report.
    if (Control)
        Control->setVisible(value);
    if (FData)
        FData->DoCategoryOpenChanged(this);
}

void TBrelvo3TableDataCategory::SetShowCategoryCaption(bool value) {
    if (value == FShowCategoryCaption)
        return;
    FShowCategoryCaption = value;
    if (FData)
        FData->DoCategoryOpenChanged(this);
}

void TBrelvo3TableDataCategory::SetShowHeaders(bool value) {
    if (value == FShowHeaders)
        return;
    FShowHeaders = value;
    if (FData)
        FData->DoCategoryOpenChanged(this);
}

void TBrelvo3TableDataCategory::DoEntryChanged(TBrelvo3TableDataEntry* entry) {
    if (!FData)
        return;
    // Passes the row's stored index, then a general entries change.
    FData->DoEntryChanged(this, entry->GetIndex(), entry);
    FData->DoDataChanged(tdtEntries);
}

// ---------------------------------------------------------------------------------------------
// TBrelvo3TableData

TBrelvo3TableDataCategory* TBrelvo3TableData::GetCategory(int32_t index) const {
    if (index < 0)
        throw std::out_of_range("list index out of bounds");
    return FCategories.at(static_cast<size_t>(index)).get();
}

TBrelvo3TableDataCategory* TBrelvo3TableData::AddCategory(const std::string& caption) {
    auto category = std::make_unique<TBrelvo3TableDataCategory>();
    // The data pointer is set first so the caption change reaches the data's listeners.
    category->SetData(this);
    // Set before the category joins the list: the change reports index -1.
    category->SetCaption(caption);
    FCategories.push_back(std::move(category));
    return FCategories.back().get();
}

void TBrelvo3TableData::Clear() {
    FCategories.clear();
}

int32_t TBrelvo3TableData::IndexOf(const TBrelvo3TableDataCategory* category) const {
    // Linear search by pointer; -1 for null or a category of another table.
    for (size_t i = 0; i < FCategories.size(); ++i)
        if (FCategories[i].get() == category)
            return static_cast<int32_t>(i);
    return -1;
}

void TBrelvo3TableData::DoCategoryChanged(TBrelvo3TableDataCategory* category) {
    if (OnCategoryChanged)
        OnCategoryChanged(IndexOf(category), category);
}

void TBrelvo3TableData::DoDataChanged(TBrelvo3TableDataType kind) {
    if (OnDataChanged)
        OnDataChanged(kind);
}

void TBrelvo3TableData::DoEntryChanged(TBrelvo3TableDataCategory* category, int32_t entryIndex,
                                       TBrelvo3TableDataEntry* entry) {
    if (OnEntryChanged)
        OnEntryChanged(IndexOf(category), category, entryIndex, entry);
}

void TBrelvo3TableData::DoCategoryOpenChanged(TBrelvo3TableDataCategory*) {
    // Without an Owner, open-state and display changes recalculate nothing.
    if (Owner)
        Owner->DoTableSizeChanged();
}

namespace {

bool IsBodyKind(int32_t kind) {
    // Picture and control bodies are each one selectable block, the tskPicture selection.
    return kind == tckPicture || kind == tckControl;
}

} // namespace

bool TBrelvo3TableData::KeyDownArrowPress(TBrelvoTableSelection& s) {
    const int32_t categories = Count();
    const int32_t c = s.Category;
    // Each case either moves s and returns true, or returns false with s unchanged; the default
    // resets s to the header and still returns false. The column is carried through every move.
    switch (s.Kind) {
    case tskHeader:
        // From the header the focus goes to the first category's caption, if there is one.
        if (categories == 0)
            return false;
        s = {tskCategory, 0, -1, s.Column};
        return true;
    case tskCategory: {
        if (c < 0 || c >= categories)
            return false;
        const TBrelvo3TableDataCategory* category = GetCategory(c);
        // An opened category with rows is entered: its first row for entries, its block for
        // picture or control kinds. A closed or empty one passes to the next caption.
        if (category->Count() > 0 && category->Opened()) {
            if (category->Kind == tckEntries)
                s = {tskEntry, c, 0, s.Column};
            else if (IsBodyKind(category->Kind))
                s = {tskPicture, c, 0, s.Column};
            else
                return false;
            return true;
        }
        if (c < categories - 1) {
            s = {tskCategory, c + 1, -1, s.Column};
            return true;
        }
        return false;
    }
    case tskEntry:
    case tskEntryIcon:
        if (c < 0 || c >= categories)
            return false;
        // Next row within the category. From the last row, control falls through to the picture
        // case and goes to the next caption; with two categories, row 2 of a three-row category 0
        // moves to caption 1.
        if (s.Entry < GetCategory(c)->Count() - 1) {
            ++s.Entry;
            return true;
        }
        [[fallthrough]];
    case tskPicture:
        // Nothing lies below the last category, so false.
        if (c >= categories - 1)
            return false;
        s = {tskCategory, c + 1, -1, s.Column};
        return true;
    default:
        s = {tskHeader, -1, -1, s.Column};
        return false;
    }
}

bool TBrelvo3TableData::KeyUpArrowPress(TBrelvoTableSelection& s) {
    const int32_t c = s.Category;
    switch (s.Kind) {
    case tskHeader:
        return false;
    case tskCategory: {
        // The first caption, or a negative category, goes up to the header.
        if (c <= 0) {
            s = {tskHeader, -1, -1, s.Column};
            return true;
        }
        const int32_t p = c - 1;
        if (p >= Count())
            return false;
        const TBrelvo3TableDataCategory* previous = GetCategory(p);
        // A closed previous category is entered at its caption. An opened entries category is
        // entered at its last row, or at its caption when it has none. A body kind is entered at
        // its block.
        if (!previous->Opened()) {
            s = {tskCategory, p, -1, s.Column};
            return true;
        }
        if (previous->Kind == tckEntries) {
            if (previous->Count() > 0)
                s = {tskEntry, p, previous->Count() - 1, s.Column};
            else
                s = {tskCategory, p, -1, s.Column};
            return true;
        }
        if (IsBodyKind(previous->Kind)) {
            s = {tskPicture, p, 0, s.Column};
            return true;
        }
        return false;
    }
    case tskEntry:
    case tskEntryIcon:
        // Up from a row goes to the row above, or to its own caption from row 0; a block goes to
        // its caption.
        if (s.Entry > 0) {
            --s.Entry;
            return true;
        }
        s = {tskCategory, c, -1, s.Column};
        return true;
    case tskPicture:
        s = {tskCategory, c, -1, s.Column};
        return true;
    default:
        s = {tskHeader, -1, -1, s.Column};
        return false;
    }
}

bool TBrelvo3TableData::KeyLeftArrowPress(TBrelvoTableSelection& s) {
    const int32_t c = s.Category;
    switch (s.Kind) {
    case tskEntry:
        // Left from a row only moves the focus to that row's icon cell.
        s.Kind = tskEntryIcon;
        return true;
    case tskEntryIcon:
        // From an icon or caption, Left closes an opened category and leaves the focus on its
        // caption; an already closed one gives false.
        if (c < 0 || c >= Count() || !GetCategory(c)->Opened())
            return false;
        s = {tskCategory, c, -1, s.Column};
        GetCategory(c)->SetOpened(false);
        return true;
    case tskCategory:
        if (c < 0 || c >= Count() || !GetCategory(c)->Opened())
            return false;
        GetCategory(c)->SetOpened(false);
        return true;
    default:
        return false;
    }
}

bool TBrelvo3TableData::KeyRightArrowPress(TBrelvoTableSelection& s) {
    const int32_t c = s.Category;
    switch (s.Kind) {
    case tskEntryIcon:
        // Right from an icon returns to the row's text cell.
        s.Kind = tskEntry;
        return true;
    case tskCategory: {
        if (c < 0 || c >= Count())
            return false;
        TBrelvo3TableDataCategory* category = GetCategory(c);
        // An opened category, or an entries category with no rows, has nothing to open, so false.
        // Otherwise it opens and the focus goes to row 0.
        if (category->Opened() || (category->Count() == 0 && category->Kind == tckEntries))
            return false;
        category->SetOpened(true);
        s = {tskEntry, c, 0, s.Column};
        return true;
    }
    default:
        return false;
    }
}

// ---------------------------------------------------------------------------------------------
// TBrelvo3TableHeaderList

TBrelvo3TableColumnHeader* TBrelvo3TableHeaderList::GetHeader(int32_t index) const {
    if (index < 0)
        throw std::out_of_range("list index out of bounds");
    // Negative indexes fail above and too large ones in at().
    return FHeaders.at(static_cast<size_t>(index)).get();
}

TBrelvo3TableColumnHeader* TBrelvo3TableHeaderList::AddHeader(const std::string& caption,
                                                              int32_t widthSpec,
                                                              TBrelvo3Alignment alignment) {
    // Appending is inserting at Count(), which InsertHeader accepts.
    return InsertHeader(Count(), caption, widthSpec, alignment);
}

TBrelvo3TableColumnHeader* TBrelvo3TableHeaderList::InsertHeader(int32_t index,
                                                                 const std::string& caption,
                                                                 int32_t widthSpec,
                                                                 TBrelvo3Alignment alignment) {
    // Count() itself is a valid position (append); anything beyond raises std::out_of_range.
    if (index < 0 || index > Count())
        throw std::out_of_range("list index out of bounds");
    auto header = std::make_unique<TBrelvo3TableColumnHeader>();
    header->Caption = caption;
    header->WidthSpec = widthSpec;
    header->Alignment = alignment;
    // The header points back at its list and is owned by FHeaders.
    header->List = this;
    // The returned pointer stays valid while the header is in the list: inserting moves the
    // unique_ptrs, not the headers they own.
    return FHeaders.insert(FHeaders.begin() + index, std::move(header))->get();
}
