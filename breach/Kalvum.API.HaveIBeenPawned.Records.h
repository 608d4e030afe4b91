#pragma once
// The breach record and the reading of answers into records: the element-by-element reader of
// a list of breaches, the descriptions shared among records and the data-class names and lists
// held once for the whole process.

#include "Platform.DateUtils.h"

#include <simdjson.h>

#include <algorithm>
#include <atomic>
#include <compare>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

// A text held once however many records hold it: a breach's description comes in the answer of
// every account it concerns and in the list of all breaches, and is by far its longest text.
// Reads as the const std::string it holds; equal texts assigned on any thread share one copy,
// which goes with its last holder.
class TSharedText {
public:
    TSharedText() = default;
    explicit TSharedText(std::string_view text) { *this = text; }
    TSharedText(const TSharedText& other) noexcept;
    TSharedText(TSharedText&& other) noexcept : FNode(other.FNode) { other.FNode = nullptr; }
    TSharedText& operator=(const TSharedText& other) noexcept;
    TSharedText& operator=(TSharedText&& other) noexcept;
    ~TSharedText() { Release(FNode); }
    TSharedText& operator=(std::string_view text);
    TSharedText& operator=(const std::string& text) { return *this = std::string_view(text); }
    TSharedText& operator=(const char* text) { return *this = std::string_view(text); }

    // The text as a std::string, made on the first call for it: readers that only hold the
    // text never pay for one.
    const std::string& str() const;
    std::string_view view() const;
    operator const std::string&() const { return str(); }
    size_t size() const { return view().size(); }
    bool empty() const { return !FNode; }
    std::string::const_iterator begin() const { return str().begin(); }
    std::string::const_iterator end() const { return str().end(); }
    friend bool operator==(const TSharedText& a, const TSharedText& b) {
        return a.FNode == b.FNode || a.view() == b.view();
    }
    friend bool operator==(const TSharedText& a, std::string_view b) { return a.view() == b; }
    friend std::ostream& operator<<(std::ostream& out, const TSharedText& text) {
        return out << text.view();
    }

    // The hash the table of shared texts files a text under (tests craft colliding texts).
    static size_t Hash(std::string_view text);

    struct TNode;

private:
    static void Release(TNode* node) noexcept;

    TNode* FNode = nullptr; // null for the empty text
};

// The data classes of a breach, read as a const std::vector<std::string> is. The names a reader
// takes from an answer are held once for the whole process (the service uses a few hundred),
// and so is each list of them, however many breaches carry it: a record holds one pointer. A
// list changed in place becomes the record's own. Copies, moves and frees are safe on any
// thread.
class TDataClassList {
public:
    class const_iterator {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = std::string;
        using difference_type = std::ptrdiff_t;
        using pointer = const std::string*;
        using reference = const std::string&;
        const_iterator() = default;
        explicit const_iterator(const uintptr_t* at) : FAt(at) {}
        reference operator*() const { return *Name(*FAt); }
        pointer operator->() const { return Name(*FAt); }
        reference operator[](difference_type n) const { return *Name(FAt[n]); }
        const_iterator& operator++() { return ++FAt, *this; }
        const_iterator operator++(int) { return const_iterator(FAt++); }
        const_iterator& operator--() { return --FAt, *this; }
        const_iterator operator--(int) { return const_iterator(FAt--); }
        const_iterator& operator+=(difference_type n) { return FAt += n, *this; }
        const_iterator& operator-=(difference_type n) { return FAt -= n, *this; }
        friend const_iterator operator+(const_iterator i, difference_type n) { return i += n; }
        friend const_iterator operator+(difference_type n, const_iterator i) { return i += n; }
        friend const_iterator operator-(const_iterator i, difference_type n) { return i -= n; }
        friend difference_type operator-(const_iterator a, const_iterator b) {
            return a.FAt - b.FAt;
        }
        friend auto operator<=>(const_iterator a, const_iterator b) = default;

    private:
        const uintptr_t* FAt = nullptr;
    };
    using iterator = const_iterator;
    using value_type = std::string;
    using size_type = size_t;
    using reference = const std::string&;
    using const_reference = const std::string&;

    TDataClassList() = default;
    TDataClassList(std::initializer_list<std::string_view> names);
    TDataClassList(const TDataClassList& other);
    TDataClassList(TDataClassList&& other) noexcept : FBlock(other.FBlock) {
        other.FBlock = nullptr;
    }
    TDataClassList& operator=(const TDataClassList& other);
    TDataClassList& operator=(TDataClassList&& other) noexcept;
    TDataClassList& operator=(std::initializer_list<std::string_view> names);
    TDataClassList& operator=(const std::vector<std::string>& names);
    ~TDataClassList() { Free(FBlock); }

    size_t size() const;
    bool empty() const { return size() == 0; }
    const std::string& operator[](size_t index) const { return begin()[std::ptrdiff_t(index)]; }
    // Raises std::out_of_range for a position outside the list.
    const std::string& at(size_t index) const;
    const std::string& front() const { return (*this)[0]; }
    const std::string& back() const { return (*this)[size() - 1]; }
    const_iterator begin() const;
    const_iterator end() const { return begin() + std::ptrdiff_t(size()); }
    void push_back(std::string_view name);
    void clear();
    void reserve(size_t count);
    operator std::vector<std::string>() const { return {begin(), end()}; }
    friend bool operator==(const TDataClassList& a, const TDataClassList& b) {
        return a.FBlock == b.FBlock || std::equal(a.begin(), a.end(), b.begin(), b.end());
    }
    friend bool operator==(const TDataClassList& a, const std::vector<std::string>& b) {
        return std::equal(a.begin(), a.end(), b.begin(), b.end());
    }

    struct TBlock;
    // The list of these names, as the reader makes it: shared when the tables take it and its
    // names, else the record's own.
    static TDataClassList Make(const std::string_view* names, size_t count);

private:
    static const std::string* Name(uintptr_t item) {
        return reinterpret_cast<const std::string*>(item & ~uintptr_t(1));
    }
    static void Free(TBlock* block) noexcept;
    // The list's own block with room for `capacity` names, its names as they are.
    void MakeOwn(size_t capacity);

    TBlock* FBlock = nullptr; // null for the empty list
};

// One breach as the service describes it; the same record serves both lists.
class THaveIBeenPawnedBreachedAccount {
public:
    TDateTime AddedDate = 0;
    TDateTime BreachDate = 0; // whole days only
    TDataClassList DataClasses;
    TSharedText Description; // the service's HTML fragment
    std::string Domain;
    bool IsFabricated = false;
    bool IsSensitive = false;
    bool IsSpamList = false;
    bool IsVerified = false;
    std::string LogoType;
    TDateTime ModifiedDate = 0;
    std::string Name;
    int64_t PwnCount = 0;
    std::string Title;

    // Fills the record from one breach object. A key that is missing or of another JSON type
    // yields its default; a date that does not exist is stored as 0. False when a data class
    // has no text value: reading stops there, the later fields keep what they held.
    bool LoadFromJSON(const simdjson::dom::object& JSON);
    void AssignTo(THaveIBeenPawnedBreachedAccount& Target) const;

    // Negative when `a` has the newer breach date: sorts newest first.
    static int CompareBreachDate(const THaveIBeenPawnedBreachedAccount& a,
                                 const THaveIBeenPawnedBreachedAccount& b);
};

// Appends one record per element of the JSON array `text` (followed by simdjson's padding);
// false, with `lastError` set, when it is not an array of breach objects. Bounds and repairs
// as TCustomHaveIBeenPawnedQuery::ParseText tells. Gives up when `abort` turns true.
bool ReadBreachList(const char* text, size_t length,
                    std::vector<std::unique_ptr<THaveIBeenPawnedBreachedAccount>>& items,
                    const std::atomic<bool>* abort, std::string& lastError);

// The thread's buffer for answers that come from a stream other than a query's own Data.
std::string& BreachListBuffer();
// Lets go of the thread's parser and buffer when an unusually large answer grew them.
void ReleaseBreachListBuffers();

// The log is written from the main thread only; answers are read on the look-up worker.
void LogLineFromAnyThread(const std::string& line);

// Run by InitializeKalvumAPIHaveIBeenPawned: the log hears again of the first negative count.
void InitializeKalvumAPIHaveIBeenPawnedRecords();
