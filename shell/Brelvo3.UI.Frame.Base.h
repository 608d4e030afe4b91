#pragma once
// Screens (frames), the process-wide frame cache and frame stack, frame parameters and the
// frame-class pool.
//
// A screen class answers class-level questions through its class descriptor (wheel, status
// buttons, bottom tables or one full table, scroll box, table class, caption); the base creates,
// places and styles the matching controls and the screen fills them through its hooks. A screen
// never switches screens itself: it asks the window through ChangeFrame and CloseFrame.
//
// Writing a screen:
//
//   class TFrameMine : public TBrelvo3Frame {
//   public:
//       struct TClass : TBrelvo3FrameClassOf<TFrameMine, TBrelvo3Frame> {
//           bool ShowsWheel() const override { return true; }
//       };
//       static const TClass& Class();   // { static const TClass c; return c; }
//       using TBrelvo3Frame::TBrelvo3Frame;
//   protected:
//       void SetupWheel(TBrelvo3Wheel& wheel) override;
//       void DoShow() override;
//   };
//
// Frames are made only through their descriptor's Create, which runs the constructor and then
// AfterConstruction: the base's construction steps call the screen's virtual hooks, which C++
// cannot dispatch from a constructor.

#include "Brelvo3.UI.Controls.Base.h"
#include "Brelvo3.UI.Controls.StatusButton.h"
#include "Brelvo3.UI.Controls.Table.h"
#include "Platform.Gui.Classes.h"

#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QAction;
class QScrollArea;
class TBrelvo3Frame;
class TBrelvo3FrameParameters;
struct TBrelvo3Style;

// ---- frame parameters ----------------------------------------------------------------------

// Class descriptor of a parameters class: its virtual constructor. This type itself describes
// TBrelvo3FrameParameters.
class TBrelvo3FrameParametersClass : public TClassDescriptor {
public:
    std::string ClassName() const override { return "TBrelvo3FrameParameters"; }
    virtual std::unique_ptr<TBrelvo3FrameParameters> Create() const;

protected:
    bool IsAncestorOf(const TClassDescriptor& descendant) const override {
        return dynamic_cast<const TBrelvo3FrameParametersClass*>(&descendant) != nullptr;
    }
};

// The descriptor of parameters class TParams, whose base class is described by TBaseClass.
template <class TParams, class TBaseClass>
class TBrelvo3FrameParametersClassOf : public TClassDescriptorOf<TParams, TBaseClass> {
public:
    std::unique_ptr<TBrelvo3FrameParameters> Create() const override {
        return std::make_unique<TParams>();
    }
};

// Values handed to a screen when it is opened.
class TBrelvo3FrameParameters {
public:
    using TClass = TBrelvo3FrameParametersClass;
    virtual ~TBrelvo3FrameParameters() = default;
    static const TClass& Class();
    virtual const TBrelvo3FrameParametersClass& ClassType() const { return Class(); }
    bool InheritsFrom(const TBrelvo3FrameParametersClass& ancestor) const {
        return ClassType().InheritsFrom(ancestor);
    }
    // Copies what this class knows from `source`. The base copies nothing and raises
    // EConvertError, so an opening with parameters of an unexpected class is abandoned.
    virtual void AssignParameters(const TBrelvo3FrameParameters& source);
};

class TBrelvo3FrameFilenameParameters : public TBrelvo3FrameParameters {
public:
    using TClass = TBrelvo3FrameParametersClassOf<TBrelvo3FrameFilenameParameters,
                                                  TBrelvo3FrameParameters::TClass>;
    static const TClass& Class();
    const TBrelvo3FrameParametersClass& ClassType() const override { return Class(); }
    std::string FileName;
};

class TBrelvo3FrameFilesParameters : public TBrelvo3FrameFilenameParameters {
public:
    using TClass = TBrelvo3FrameParametersClassOf<TBrelvo3FrameFilesParameters,
                                                  TBrelvo3FrameFilenameParameters::TClass>;
    static const TClass& Class();
    const TBrelvo3FrameParametersClass& ClassType() const override { return Class(); }
    // Takes FileName and the Files reference of files parameters; anything else: nothing.
    void AssignParameters(const TBrelvo3FrameParameters& source) override;
    // Borrowed: assignment shares the list.
    const std::vector<std::string>* Files = nullptr;
};

class TBrelvo3FrameStringsParameters : public TBrelvo3FrameParameters {
public:
    using TClass = TBrelvo3FrameParametersClassOf<TBrelvo3FrameStringsParameters,
                                                  TBrelvo3FrameParameters::TClass>;
    static const TClass& Class();
    const TBrelvo3FrameParametersClass& ClassType() const override { return Class(); }
    // Takes Text of strings parameters; anything else: nothing.
    void AssignParameters(const TBrelvo3FrameParameters& source) override;
    std::string Text;
};

// The registered parameters class of that name (the class registry ignores letter case), or
// null.
const TBrelvo3FrameParametersClass* FindFrameParametersClass(const std::string& name);

// ---- frame classes -------------------------------------------------------------------------

// ---- frame table ---------------------------------------------------------------------------

class TBrelvo3FrameTable;

// Descriptor type of the plain table, so frame tables inherit from it.
using TBrelvo3TableClass =
    TCustomBrelvoBGRAControlClassOf<TBrelvo3TableBitmapCreator, true, TBrelvo3Table>;

// Class descriptor of a screen's table: its virtual constructor. This type itself describes
// TBrelvo3FrameTable.
class TBrelvo3FrameTableClass
    : public TCustomBrelvoBGRAControlClassOf<TBrelvo3TableBitmapCreator, true, TBrelvo3FrameTable,
                                             TBrelvo3TableClass> {
public:
    // A new, fully built table (actions created, header actions filled); `owner` frees it.
    virtual TBrelvo3FrameTable* Create(QWidget* owner) const;
};

// The descriptor type of frame-table class TTable, derived from TParentTable.
template <class TTable, class TParentTable>
class TBrelvo3FrameTableClassOf
    : public TCustomBrelvoBGRAControlClassOf<TBrelvo3TableBitmapCreator, true, TTable,
                                             typename TParentTable::TClass> {
public:
    TBrelvo3FrameTable* Create(QWidget* owner) const override;
};

// A table bound to a screen, with the Close action. A screen's table class derives from it:
//
//   class TMyTable : public TBrelvo3FrameTable {
//   public:
//       using TClass = TBrelvo3FrameTableClassOf<TMyTable, TBrelvo3FrameTable>;
//       static const TClass& Class();
//       using TBrelvo3FrameTable::TBrelvo3FrameTable;
//   protected:
//       void CreateActions() override;        // the base's first, then its own
//       void RefreshHeaderActions() override; // fills the header line's actions
//   };
class TBrelvo3FrameTable : public TBrelvo3Table {
    Q_OBJECT

public:
    using TClass = TBrelvo3FrameTableClass;
    static const TClass& Class();

    // Use the class descriptor's Create.
    TBrelvo3FrameTable(const TBrelvo3FrameTableClass& tableClass, QWidget* owner);

    const TBrelvo3FrameTableClass& FrameTableClass() const { return FTableClass; }
    // CreateActions, then RefreshHeaderActions inside an update bracket; run once by Create.
    virtual void AfterConstruction();

    // The screen the table belongs to: set by the base for a full table, by the screen for a
    // bottom table, else null. Not owned.
    TBrelvo3Frame* Frame = nullptr;
    // "Close"; runs DoClose. Owned by the table.
    TDefaultCloseAction* CloseAction() const { return FCloseAction; }

    // Asks the screen to go back; without a screen it writes a debug error line.
    virtual void DoClose(QObject* sender);

protected:
    virtual void CreateActions();
    virtual void RefreshHeaderActions() {}

    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

private:
    void DoSetBounds();

    const TBrelvo3FrameTableClass& FTableClass;
    TDefaultCloseAction* FCloseAction = nullptr;
};

template <class TTable, class TParentTable>
TBrelvo3FrameTable* TBrelvo3FrameTableClassOf<TTable, TParentTable>::Create(QWidget* owner) const {
    auto* table = new TTable(*this, owner);
    table->AfterConstruction();
    return table;
}

// Class descriptor of a screen: the class-level questions and the virtual constructor. This type
// itself describes TBrelvo3Frame.
class TBrelvo3FrameClass : public TClassDescriptor {
public:
    std::string ClassName() const override { return "TBrelvo3Frame"; }
    // A new, fully built frame; `owner` (a widget, may be null) frees it.
    virtual TBrelvo3Frame* Create(QWidget* owner) const;

    // Table class of the main bottom table or of the full table; null: none.
    virtual const TBrelvo3FrameTableClass* MainTableClass() const { return nullptr; }
    virtual const TBrelvo3FrameTableClass* SecondaryTableClass() const { return nullptr; }
    virtual bool ShowsWheel() const { return false; }
    virtual bool ShowsStatus() const { return false; }
    virtual bool ShowsBottomTable() const { return false; }
    virtual bool ShowsBottomSecondaryTable() const { return false; }
    // Handed to the wheel's VerticalPosition.
    virtual TAlignment WheelVerticalPosition() const { return taCenter; }
    virtual bool AcceptsDroppedFiles() const { return false; }
    // The page-view caption; the class name when the class has none of its own.
    virtual std::string FrameCaption() const { return ClassName(); }
    virtual bool HasScrollBox() const { return false; }

protected:
    bool IsAncestorOf(const TClassDescriptor& descendant) const override {
        return dynamic_cast<const TBrelvo3FrameClass*>(&descendant) != nullptr;
    }
};

// The descriptor type of frame class TFrame, derived from TParentFrame. A screen's own descriptor
// derives from it to answer the class-level questions; every screen class has its own.
template <class TFrame, class TParentFrame>
class TBrelvo3FrameClassOf : public TClassDescriptorOf<TFrame, typename TParentFrame::TClass> {
public:
    TBrelvo3Frame* Create(QWidget* owner) const override;
};

// ---- frame ---------------------------------------------------------------------------------

class TBrelvo3Wheel;
class TBrelvo3StatusButtonPanel;
class TBrelvo3FrameTable;
class TFrameStack;
class TFrameCache;

class TBrelvo3Frame : public QWidget {
    Q_OBJECT

public:
    using TClass = TBrelvo3FrameClass;
    static const TClass& Class();

    using TFrameChangeRequestEvent =
        std::function<void(const TBrelvo3FrameClass* frameClass, bool showPageView,
                           TBrelvo3FrameParameters* parameters)>;
    using TFrameCloseRequestEvent = std::function<void(TBrelvo3Frame* frame)>;
    using TFrameMouseMoveEvent =
        std::function<void(TBrelvo3Frame* sender, Qt::KeyboardModifiers shift,
                           Qt::MouseButtons buttons, int x, int y)>;

    // Use the class descriptor's Create; `owner` frees the frame (it is the frame's widget
    // parent until the window opens it, which the window does in itself).
    TBrelvo3Frame(const TBrelvo3FrameClass& frameClass, QWidget* owner);
    ~TBrelvo3Frame() override;

    const TBrelvo3FrameClass& ClassType() const { return FClass; }
    bool InheritsFrom(const TBrelvo3FrameClass& ancestor) const {
        return FClass.InheritsFrom(ancestor);
    }

    // The steps of construction that call the screen's hooks; run once by Create.
    virtual void AfterConstruction();

    // Parents the frame and, with a parent, places its controls again and runs DoShow. The
    // window calls it on every opening.
    virtual void SetParent(QWidget* parent);
    // Moves and sizes the frame and re-places its controls.
    virtual void SetBounds(int left, int top, int width, int height);

    // Asks the window to open another frame class / to go back.
    void ChangeFrame(const TBrelvo3FrameClass* frameClass, bool showPageView,
                     TBrelvo3FrameParameters* parameters);
    void CloseFrame();

    // Hands the window's status-button panel to a frame that shows status buttons.
    void SetStatusButtons(TBrelvo3StatusButtonPanel* panel);
    std::string GetPageViewCaption() const;

    void PlaceTables();
    void PlaceWheel();
    void AdjustScrollbarsForMainTable();
    virtual int BottomTableTop();

    // The window forwards the button bar's background request here; nothing is drawn.
    void GetButtonBarBackground(const QRect& rect, QImage& bitmap) {
        (void)rect;
        (void)bitmap;
    }

    // Hooks (see the class comment): instance operations the window and the base run.
    virtual void DoShow() {}
    virtual void DoFirstPaint() {}
    virtual void ApplyStyle(const TBrelvo3Style& style);
    virtual void DoFrameOpened(const TBrelvo3FrameClass* previousFrameClass) {
        (void)previousFrameClass;
    }
    virtual void DoAdjustLocalizationChange() {}
    virtual void ProcessFiles(QObject* sender, const std::vector<std::string>& fileNames);
    virtual void DoParametersAssigned() {}

    // A control of this screen the Tab key stops at: shown, enabled and taking Tab focus.
    bool TakesTabFocus(const QWidget& widget) const;
    // The first control the keyboard reaches on the screen (in the window's Tab order), or null.
    QWidget* FirstTabStop() const;
    // A screen opened anew: the keyboard focus onto its first control, a list on its first
    // place. A list opened with a mouse click shows the mark from the first key on.
    virtual void TakeFocus(Qt::FocusReason reason);
    // Where the user was when another screen replaced this one, and that place given back when
    // the user returns. A list keeps its focused place and scroll position by itself (it is
    // rebuilt in place); a screen whose showing again loses them keeps them here.
    virtual void SavePlace() {}
    virtual void RestorePlace() {}

    // State the window reads and writes.
    bool PageViewShown = false;
    QPointer<QAction> CallerAction;
    // The control that had the keyboard focus when another screen replaced this one.
    QPointer<QWidget> FocusWhenLeft;
    TFrameChangeRequestEvent OnFrameChangeRequest;
    TFrameCloseRequestEvent OnFrameCloseRequest;
    TFrameMouseMoveEvent OnFrameMouseMove;
    // Created by the window on the first opening with parameters and kept from then on.
    std::unique_ptr<TBrelvo3FrameParameters> Parameters;

    // The process-wide frame stack and frame cache (the same as the free functions below).
    static TFrameStack& FrameStack();
    static TFrameCache& FrameCache();

    TBrelvo3StatusButtonPanel* StatusPanel() const { return FStatusPanel; }
    TBrelvo3FrameTable* MainTable() const { return FMainTable; }
    TBrelvo3FrameTable* SecondaryTable() const { return FSecondaryTable; }
    TBrelvo3FrameTable* FullTable() const { return FFullTable; }
    TBrelvo3Wheel* Wheel() const { return FWheel; }
    QScrollArea* ScrollBox() const { return FScrollBox; }
    bool FirstPaintPending() const { return FFirstPaintPending; }

protected:
    virtual void SetupActions() {}
    virtual void SetupTable(TBrelvo3FrameTable& table) { (void)table; }
    virtual void SetupSecondaryTable(TBrelvo3FrameTable& table) { (void)table; }
    virtual void SetupWheel(TBrelvo3Wheel& wheel) { (void)wheel; }

    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    // Runs DoFirstPaint soon after the frame was shown or painted: Qt skips the paint event of a
    // frame that opaque children cover completely, so the paint alone cannot be relied on.
    void QueueFirstPaint();
    void RunFirstPaint();
    // Places the controls for the frame's current size.
    void DoBoundsChanged();

    const TBrelvo3FrameClass& FClass;
    bool FFirstPaintPending = true;
    bool FFirstPaintQueued = false;
    QPointer<TBrelvo3StatusButtonPanel> FStatusPanel;
    TBrelvo3FrameTable* FMainTable = nullptr;
    TBrelvo3FrameTable* FSecondaryTable = nullptr;
    TBrelvo3Wheel* FWheel = nullptr;
    QScrollArea* FScrollBox = nullptr;
    TBrelvo3FrameTable* FFullTable = nullptr;
};

template <class TFrame, class TParentFrame>
TBrelvo3Frame* TBrelvo3FrameClassOf<TFrame, TParentFrame>::Create(QWidget* owner) const {
    auto* frame = new TFrame(*this, owner);
    frame->AfterConstruction();
    return frame;
}

// ---- generic full-table frame -------------------------------------------------------------

// A screen showing one full-size table of class TTable (a TBrelvo3FrameTable descendant): no
// wheel, no status buttons, no bottom table, no scroll box.
//
//   class TFrameMyList : public TCustomBrelvo3FullTableFrame<TMyTable> {
//   public:
//       struct TClass : TBrelvo3FrameClassOf<TFrameMyList, TCustomBrelvo3FullTableFrame<TMyTable>>
//       {
//           std::string FrameCaption() const override { return "My list"; }
//       };
//       static const TClass& Class();
//       using TCustomBrelvo3FullTableFrame::TCustomBrelvo3FullTableFrame;
//   protected:
//       void DoShow() override { GetMainTable()->Rebuild(); }
//   };
template <class TTable> class TCustomBrelvo3FullTableFrame : public TBrelvo3Frame {
public:
    struct TClass : TBrelvo3FrameClassOf<TCustomBrelvo3FullTableFrame, TBrelvo3Frame> {
        const TBrelvo3FrameTableClass* MainTableClass() const override { return &TTable::Class(); }
        bool ShowsWheel() const override { return false; }
        bool ShowsStatus() const override { return false; }
        bool ShowsBottomTable() const override { return false; }
        bool HasScrollBox() const override { return false; }
    };
    static const TClass& Class() {
        static const TClass descriptor;
        return descriptor;
    }

    using TBrelvo3Frame::TBrelvo3Frame;

    TTable* GetMainTable() const { return static_cast<TTable*>(FullTable()); }
};

// ---- frame cache and frame stack -----------------------------------------------------------

// The frames opened, for going back; does not own them. A frame leaves it when it is destroyed.
class TFrameStack {
public:
    void Push(TBrelvo3Frame* frame) { FItems.push_back(frame); }
    // The last frame, removed; null when empty.
    TBrelvo3Frame* Pop();
    TBrelvo3Frame* Peek() const { return FItems.empty() ? nullptr : FItems.back(); }
    // The frame before the last; null with fewer than two.
    TBrelvo3Frame* PeekPrevious() const {
        return FItems.size() < 2 ? nullptr : FItems[FItems.size() - 2];
    }
    size_t Count() const { return FItems.size(); }
    TBrelvo3Frame* operator[](size_t index) const { return FItems.at(index); }
    void Clear() { FItems.clear(); }
    void Remove(TBrelvo3Frame* frame);

private:
    std::vector<TBrelvo3Frame*> FItems;
};

// One frame per class, reused for every opening; does not own them.
class TFrameCache {
public:
    // The last cached frame of `frameClass` or a descendant; otherwise a new one made by the
    // class with `owner`, appended.
    TBrelvo3Frame* GetOrCreateFrame(const TBrelvo3FrameClass& frameClass, QWidget* owner);
    size_t Count() const { return FItems.size(); }
    TBrelvo3Frame* operator[](size_t index) const { return FItems.at(index); }
    void Clear() { FItems.clear(); }
    void Remove(TBrelvo3Frame* frame);

private:
    std::vector<TBrelvo3Frame*> FItems;
};

// The process-wide lists, created on first use.
TFrameStack& FrameStack();
TFrameCache& FrameCache();

// ---- frame-class pool ----------------------------------------------------------------------

// Screen classes registered by their units; they are registered by name too, so the window can
// open a screen whose unit it does not include.
int AddBrelvo3FrameClass(const TBrelvo3FrameClass& frameClass);
const std::vector<const TBrelvo3FrameClass*>& Brelvo3FramePool();
// The registered frame class of that name (letter case ignored), or null.
const TBrelvo3FrameClass* FindBrelvo3FrameClass(const std::string& name);

void InitializeBrelvo3UIFrameBase();
void FinalizeBrelvo3UIFrameBase();
