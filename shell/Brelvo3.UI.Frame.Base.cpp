/*
 * Implements screen frames, their tables and parameter objects, and the process-wide frame stack,
 * frame cache and frame-class pool. Each descriptor's Create first runs a constructor and then
 * AfterConstruction, so virtual hooks reach the derived class. AfterConstruction builds the wheel,
 * tables and scroll box that the frame class asks for. SetParent and the resize events then
 * re-place those controls on each opening. The stack and cache hold frame pointers they do not
 * own, and a frame's destructor removes it from both. InitializeBrelvo3UIFrameBase must run before
 * any unit calls AddBrelvo3FrameClass, because it clears the pool.
 */
#include "Brelvo3.UI.Frame.Base.h"

#include "Brelvo3.UI.Controls.StatusButton.h"
#include "Brelvo3.UI.Controls.Wheel.h"
#include "Brelvo3.UI.Style.h"
#include "Kalvum.Debug.h"
#include "Kalvum.ResourceStrings.h"
#include "Platform.Exceptions.h"
#include "Platform.Gui.Screen.h"

#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <algorithm>

// ---- frame parameters ----------------------------------------------------------------------

std::unique_ptr<TBrelvo3FrameParameters> TBrelvo3FrameParametersClass::Create() const {
    return std::make_unique<TBrelvo3FrameParameters>();
}

const TBrelvo3FrameParameters::TClass& TBrelvo3FrameParameters::Class() {
    static const TClass descriptor;
    return descriptor;
}

void TBrelvo3FrameParameters::AssignParameters(const TBrelvo3FrameParameters& source) {
    // The base copy always throws and names both classes, so only subclasses that override it
    // accept a source.
    throw EConvertError("Cannot assign a " + source.ClassType().ClassName() + " to a " +
                        ClassType().ClassName() + ".");
}

const TBrelvo3FrameFilenameParameters::TClass& TBrelvo3FrameFilenameParameters::Class() {
    static const TClass descriptor;
    return descriptor;
}

const TBrelvo3FrameFilesParameters::TClass& TBrelvo3FrameFilesParameters::Class() {
    static const TClass descriptor;
    return descriptor;
}

void TBrelvo3FrameFilesParameters::AssignParameters(const TBrelvo3FrameParameters& source) {
    // Accepts files parameters or any descendant; a source of another class leaves this object
    // unchanged without an error.
    if (!source.InheritsFrom(Class()))
        return;
    const auto& files = static_cast<const TBrelvo3FrameFilesParameters&>(source);
    // Copies the pointer only, so both parameter objects then refer to the same list.
    Files = files.Files;
    FileName = files.FileName;
}

const TBrelvo3FrameStringsParameters::TClass& TBrelvo3FrameStringsParameters::Class() {
    static const TClass descriptor;
    return descriptor;
}

void TBrelvo3FrameStringsParameters::AssignParameters(const TBrelvo3FrameParameters& source) {
    if (source.InheritsFrom(Class()))
        Text = static_cast<const TBrelvo3FrameStringsParameters&>(source).Text;
}

const TBrelvo3FrameParametersClass* FindFrameParametersClass(const std::string& name) {
    return FindClassOf<TBrelvo3FrameParametersClass>(name);
}

// ---- frame table ---------------------------------------------------------------------------

namespace {

const TResourceString& rsFrameClose() {
    // The resource string is looked up once; later calls return the cached reference.
    static const TResourceString& s = ResourceString("Brelvo3.UI.Frame.Base.rsFrameClose", "Close");
    return s;
}

} // namespace

TBrelvo3FrameTable* TBrelvo3FrameTableClass::Create(QWidget* owner) const {
    auto* table = new TBrelvo3FrameTable(*this, owner);
    // Runs after the constructor, so CreateActions and RefreshHeaderActions dispatch to the
    // derived table's overrides.
    table->AfterConstruction();
    return table;
}

const TBrelvo3FrameTable::TClass& TBrelvo3FrameTable::Class() {
    static const TClass descriptor;
    return descriptor;
}

TBrelvo3FrameTable::TBrelvo3FrameTable(const TBrelvo3FrameTableClass& tableClass, QWidget* owner)
    : TBrelvo3Table(tableClass, owner), FTableClass(tableClass) {}

void TBrelvo3FrameTable::AfterConstruction() {
    CreateActions();
    BeginUpdate();
    // If RefreshHeaderActions throws, the update bracket is still closed and the exception is
    // rethrown.
    try {
        RefreshHeaderActions();
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}

void TBrelvo3FrameTable::CreateActions() {
    FCloseAction = new TDefaultCloseAction(QString::fromStdString(rsFrameClose().Text()), this);
    // The table is the connection's context, so Qt drops the connection when the table is
    // destroyed.
    connect(FCloseAction, &QAction::triggered, this, [this] { DoClose(FCloseAction); });
}

void TBrelvo3FrameTable::DoClose(QObject* sender) {
    (void)sender;
    // A table that no screen has claimed only logs; nothing is closed.
    if (Frame)
        Frame->CloseFrame();
    else
        LogError(
            DebugLogger(),
            "Trying to close table frame when none assigned (table " + ClassNameOf(*this) + ")", 4);
}

void TBrelvo3FrameTable::resizeEvent(QResizeEvent* event) {
    TBrelvo3Table::resizeEvent(event);
    DoSetBounds();
}

void TBrelvo3FrameTable::moveEvent(QMoveEvent* event) {
    TBrelvo3Table::moveEvent(event);
    // Both moves and resizes go through DoSetBounds, so a full table inside a scroll box gets its
    // height recalculated.
    DoSetBounds();
}

void TBrelvo3FrameTable::DoSetBounds() {
    if (Frame)
        Frame->AdjustScrollbarsForMainTable();
}

// ---- frame classes -------------------------------------------------------------------------

TBrelvo3Frame* TBrelvo3FrameClass::Create(QWidget* owner) const {
    auto* frame = new TBrelvo3Frame(*this, owner);
    frame->AfterConstruction();
    return frame;
}

const TBrelvo3Frame::TClass& TBrelvo3Frame::Class() {
    static const TClass descriptor;
    return descriptor;
}

// ---- frame ---------------------------------------------------------------------------------

namespace {

// Stack and cache are created lazily by FrameStack() and FrameCache(); the pool only grows through
// AddBrelvo3FrameClass.
std::unique_ptr<TFrameStack> GFrameStack;
std::unique_ptr<TFrameCache> GFrameCache;
std::vector<const TBrelvo3FrameClass*> GFramePool;

void ForgetFrame(TBrelvo3Frame* frame) {
    // Each list is checked first, so a frame destroyed before first use or after finalization does
    // not recreate it.
    if (GFrameStack)
        GFrameStack->Remove(frame);
    if (GFrameCache)
        GFrameCache->Remove(frame);
}

} // namespace

TBrelvo3Frame::TBrelvo3Frame(const TBrelvo3FrameClass& frameClass, QWidget* owner)
    : QWidget(owner), FClass(frameClass) {
    // Hidden until the window opens it; hover without a pressed button reaches OnFrameMouseMove.
    setVisible(false);
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

TBrelvo3Frame::~TBrelvo3Frame() {
    // The window's panel only visits; it must not die with the frame.
    if (FStatusPanel && FStatusPanel->parentWidget() == this)
        FStatusPanel->setParent(nullptr);
    // The process-wide lists must never hand out a frame that is gone (a window closed and
    // another one opened in the same process).
    ForgetFrame(this);
}

void TBrelvo3Frame::AfterConstruction() {
    // Re-armed here so DoFirstPaint runs once the newly built frame becomes visible.
    FFirstPaintPending = true;
    Parameters.reset();
    SetupActions();
    // Qt's widgets are double-buffered already.
    if (FClass.ShowsWheel()) {
        FWheel = new TBrelvo3Wheel(this);
        FWheel->SetDesignSettings(Brelvo3Style.Wheel);
        SetupWheel(*FWheel);
    }
    const TBrelvo3FrameTableClass* tableClass = FClass.MainTableClass();
    if (FClass.ShowsBottomTable()) {
        // Without a table class of its own, the bottom table falls back to the plain
        // TBrelvo3FrameTable; its Frame is left for the screen to set.
        FMainTable = (tableClass ? *tableClass : TBrelvo3FrameTable::Class()).Create(this);
        FMainTable->SetDesignSettings(Brelvo3Style.Table);
        SetupTable(*FMainTable);
        if (FClass.ShowsBottomSecondaryTable()) {
            const TBrelvo3FrameTableClass* secondaryClass = FClass.SecondaryTableClass();
            FSecondaryTable =
                (secondaryClass ? *secondaryClass : TBrelvo3FrameTable::Class()).Create(this);
            FSecondaryTable->SetDesignSettings(Brelvo3Style.Table);
            SetupSecondaryTable(*FSecondaryTable);
        }
    } else if (tableClass) {
        FFullTable = tableClass->Create(this);
        FFullTable->SetDesignSettings(Brelvo3Style.Table);
        // Setting Frame lets the table's Close action and its move/resize events reach this frame.
        FFullTable->Frame = this;
        FFullTable->ExtraHeight = 0;
        SetupTable(*FFullTable);
    }
    // The panel starts empty; SetStatusButtons attaches the window's panel later.
    FStatusPanel = nullptr;
    if (FClass.HasScrollBox()) {
        FScrollBox = new QScrollArea(this);
        // The table keeps the size it calculates itself, and the area scrolls over it instead of
        // stretching it.
        FScrollBox->setWidgetResizable(false);
        FScrollBox->setVisible(false);
    }
}

void TBrelvo3Frame::SetParent(QWidget* parent) {
    QWidget::setParent(parent);
    // Detaching the frame (null parent) places, shows and runs nothing.
    if (!parent)
        return;
    // Each opening re-arms the first-paint hook, so DoFirstPaint runs once per opening.
    FFirstPaintPending = true;
    if (FWheel) {
        FWheel->setParent(this);
        FWheel->setVisible(true);
    }
    if (FScrollBox) {
        FScrollBox->setFrameShape(QFrame::NoFrame);
        FScrollBox->setGeometry(rect());
        FScrollBox->setVisible(true);
        QScrollBar* bar = FScrollBox->verticalScrollBar();
        bar->setTracking(true);
        bar->setSingleStep(DeviceToLogicalPixels(ScaleToPixels(16, ScreenPixelsPerInchY())));
        // The full table moves into the scroll area only once; later openings find it already
        // there.
        if (FFullTable && FScrollBox->widget() != FFullTable) {
            FScrollBox->setWidget(FFullTable);
            FFullTable->SetAlign(alTop);
        }
    } else if (FFullTable) {
        FFullTable->setParent(this);
        FFullTable->SetAlign(alClient);
    }
    if (FFullTable)
        FFullTable->setVisible(true);
    // Bottom tables get their heights calculated before PlaceTables, because that placement reads
    // their heights.
    for (TBrelvo3FrameTable* table : {FMainTable, FSecondaryTable})
        if (table) {
            table->setParent(this);
            table->setVisible(true);
            table->CalculateHeight();
        }
    PlaceTables();
    // DoShow runs last, with every control already parented and placed.
    DoShow();
}

void TBrelvo3Frame::SetBounds(int left, int top, int width, int height) {
    // The controls follow in resizeEvent, which Qt's own geometry changes reach too; a hidden
    // frame gets that event only when it is shown, so it is placed at once here.
    setGeometry(left, top, width, height);
    // Qt defers the resize event of a hidden widget and sets this attribute, so the controls are
    // placed directly here instead.
    if (testAttribute(Qt::WA_PendingResizeEvent))
        DoBoundsChanged();
}

void TBrelvo3Frame::ChangeFrame(const TBrelvo3FrameClass* frameClass, bool showPageView,
                                TBrelvo3FrameParameters* parameters) {
    // With no handler connected, the request is silently dropped.
    if (OnFrameChangeRequest)
        OnFrameChangeRequest(frameClass, showPageView, parameters);
}

void TBrelvo3Frame::CloseFrame() {
    if (OnFrameCloseRequest)
        OnFrameCloseRequest(this);
}

void TBrelvo3Frame::SetStatusButtons(TBrelvo3StatusButtonPanel* panel) {
    // Ignored for classes without status buttons or for a null panel.
    if (!FClass.ShowsStatus() || !panel)
        return;
    FStatusPanel = panel;
    // The panel becomes a child of this frame, which is why the destructor detaches it again.
    panel->setParent(this);
    panel->Place();
    panel->setVisible(true);
    panel->raise();
}

std::string TBrelvo3Frame::GetPageViewCaption() const {
    std::string caption = FClass.FrameCaption();
    // The caller action's text replaces the caption only when the class has no caption of its own
    // and the action still exists; the QPointer reads null once the action is deleted.
    if (CallerAction && caption == FClass.ClassName())
        caption = CallerAction->text().toStdString();
    return caption;
}

// With both bottom tables, the width is split evenly by integer division: at a width of 800, the
// main table gets x 0 and width 400, and the secondary table gets x 400 and width 400; at 801,
// both still get 400 and the last column stays uncovered.
void TBrelvo3Frame::PlaceTables() {
    if (FMainTable) {
        const int parentWidth = width();
        FMainTable->SetAlign(alNone);
        // First placed at BottomTableTop with the full width; CalculateHeight may then change its
        // height before the final bounds are set.
        FMainTable->SetBounds(FMainTable->x(), BottomTableTop(), parentWidth, FMainTable->height());
        FMainTable->CalculateHeight();
        FMainTable->InvalidateData();
        if (FSecondaryTable) {
            // Device pixels, not scaled: the two halves' facing margins overlap.
            FMainTable->Margins()[1] = -20;
            FMainTable->SetBounds(0, FMainTable->y(), parentWidth / 2, FMainTable->height());
            FSecondaryTable->Margins()[0] = -20;
            FSecondaryTable->SetAlign(alNone);
            // The secondary table takes the main table's top before computing its own height.
            FSecondaryTable->SetBounds(FSecondaryTable->x(), FMainTable->y(),
                                       FSecondaryTable->width(), FSecondaryTable->height());
            FSecondaryTable->CalculateHeight();
            FSecondaryTable->SetBounds(parentWidth / 2, FSecondaryTable->y(), parentWidth / 2,
                                       FSecondaryTable->height());
            FSecondaryTable->InvalidateData();
        } else {
            FMainTable->SetBounds(0, FMainTable->y(), parentWidth, FMainTable->height());
        }
    }
    if (FFullTable) {
        FFullTable->CalculateHeight();
        FFullTable->InvalidateData();
    }
}

void TBrelvo3Frame::PlaceWheel() {
    if (FWheel)
        FWheel->SetBounds(FWheel->x(), FWheel->y(), FWheel->width(), FWheel->height());
}

void TBrelvo3Frame::AdjustScrollbarsForMainTable() {
    // Only a full table inside a scroll box needs this: its recalculated height is what the area
    // scrolls over.
    if (FFullTable && FScrollBox)
        FFullTable->CalculateHeight();
}

int TBrelvo3Frame::BottomTableTop() {
    if (!FMainTable)
        return 0;
    // With a wheel, the bottom tables start just below it, raised by the header size difference
    // scaled by the renderer scale when the header is full size (for example, a difference of 12
    // at scale 2 raises them by 6).
    if (FWheel) {
        int top = FWheel->y() + FWheel->height();
        if (FMainTable->RuntimeSettings().Header.HasFullSize())
            top -= NearestInt(FMainTable->DesignSettings().Header.HeaderSizeDifferencePixels() /
                              FMainTable->RendererScale());
        return top;
    }
    // Without a wheel, the table sits at the bottom: a frame height of 600 and a table height of
    // 200 give a top of 400.
    return height() - FMainTable->height();
}

void TBrelvo3Frame::ApplyStyle(const TBrelvo3Style& style) {
    if (FWheel) {
        FWheel->SetDesignSettings(style.Wheel);
        FWheel->update();
    }
    for (TBrelvo3FrameTable* table : {FMainTable, FSecondaryTable, FFullTable})
        if (table) {
            table->SetDesignSettings(style.Table);
            table->update();
        }
}

bool TBrelvo3Frame::TakesTabFocus(const QWidget& widget) const {
    return isAncestorOf(&widget) && widget.isVisibleTo(this) && widget.isEnabled() &&
           (widget.focusPolicy() & Qt::TabFocus) == Qt::TabFocus;
}

QWidget* TBrelvo3Frame::FirstTabStop() const {
    // Walks the window's whole focus chain from this frame until it wraps back to the frame or
    // ends; isAncestorOf keeps only this frame's own controls.
    for (QWidget* w = nextInFocusChain(); w && w != this; w = w->nextInFocusChain())
        if (TakesTabFocus(*w))
            return w;
    return nullptr;
}

void TBrelvo3Frame::TakeFocus(Qt::FocusReason reason) {
    QWidget* first = FirstTabStop();
    if (!first)
        return;
    if (auto* table = qobject_cast<TBrelvo3Table*>(first))
        table->FocusFirstPlace();
    first->setFocus(reason);
}

void TBrelvo3Frame::ProcessFiles(QObject* sender, const std::vector<std::string>& fileNames) {
    (void)sender;
    // The base only logs each file name; screens override this to act on the files.
    for (const auto& fileName : fileNames)
        LogVarString(DebugLogger(), "TBrelvo3Frame.ProcessFiles#FileNames", fileName, 0);
}

void TBrelvo3Frame::paintEvent(QPaintEvent* event) {
    QWidget::paintEvent(event);
    QueueFirstPaint();
}

void TBrelvo3Frame::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Shows and paints both queue the hook; the flags keep at most one timer pending.
    QueueFirstPaint();
}

void TBrelvo3Frame::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    DoBoundsChanged();
}

void TBrelvo3Frame::DoBoundsChanged() {
    PlaceTables();
    PlaceWheel();
    if (FScrollBox) {
        FScrollBox->setGeometry(rect());
        if (FFullTable) {
            // The full table is given the viewport's width, so only its calculated height decides
            // the vertical scrolling.
            FFullTable->SetBounds(0, FFullTable->y(), FScrollBox->viewport()->width(),
                                  FFullTable->height());
            FFullTable->CalculateHeight();
        }
        AdjustScrollbarsForMainTable();
    }
    if (FFullTable) {
        // The full table redraws its base bitmap and data after every size change, with or without
        // a scroll box.
        FFullTable->InvalidateBaseBitmap();
        FFullTable->InvalidateData();
    }
}

void TBrelvo3Frame::mouseMoveEvent(QMouseEvent* event) {
    QWidget::mouseMoveEvent(event);
    if (OnFrameMouseMove) {
        // The position is in frame coordinates, converted to whole pixels.
        const QPoint pos = event->position().toPoint();
        OnFrameMouseMove(this, event->modifiers(), event->buttons(), pos.x(), pos.y());
    }
}

void TBrelvo3Frame::QueueFirstPaint() {
    if (!FFirstPaintPending || FFirstPaintQueued)
        return;
    FFirstPaintQueued = true;
    // A zero-delay single shot runs after the events already queued; with the frame as context, Qt
    // discards it if the frame is destroyed first.
    QTimer::singleShot(0, this, [this] { RunFirstPaint(); });
}

void TBrelvo3Frame::RunFirstPaint() {
    FFirstPaintQueued = false;
    // If the frame was hidden before the timer fired, the pending flag stays set, so the next show
    // or paint queues the hook again.
    if (!FFirstPaintPending || !isVisible())
        return;
    FFirstPaintPending = false;
    DoFirstPaint();
}

// ---- frame cache and frame stack -----------------------------------------------------------

TBrelvo3Frame* TFrameStack::Pop() {
    if (FItems.empty())
        return nullptr;
    TBrelvo3Frame* frame = FItems.back();
    FItems.pop_back();
    return frame;
}

void TFrameStack::Remove(TBrelvo3Frame* frame) {
    // Removes every occurrence of the frame.
    std::erase(FItems, frame);
}

TBrelvo3Frame* TFrameCache::GetOrCreateFrame(const TBrelvo3FrameClass& frameClass, QWidget* owner) {
    TBrelvo3Frame* candidate = nullptr;
    // The loop keeps overwriting the candidate, so the last cached frame of the class or a
    // descendant wins.
    for (TBrelvo3Frame* frame : FItems)
        if (frame->InheritsFrom(frameClass))
            candidate = frame;
    if (candidate)
        return candidate;
    // The new frame is owned by `owner`; the cache only records the pointer.
    TBrelvo3Frame* frame = frameClass.Create(owner);
    FItems.push_back(frame);
    return frame;
}

void TFrameCache::Remove(TBrelvo3Frame* frame) {
    std::erase(FItems, frame);
}

TFrameStack& TBrelvo3Frame::FrameStack() {
    // Forwards to the free function, so both names reach the same instance.
    return ::FrameStack();
}

TFrameCache& TBrelvo3Frame::FrameCache() {
    return ::FrameCache();
}

TFrameStack& FrameStack() {
    // Also recreates the stack when first used after finalization.
    if (!GFrameStack)
        GFrameStack = std::make_unique<TFrameStack>();
    return *GFrameStack;
}

TFrameCache& FrameCache() {
    if (!GFrameCache)
        GFrameCache = std::make_unique<TFrameCache>();
    return *GFrameCache;
}

// ---- frame-class pool ----------------------------------------------------------------------

int AddBrelvo3FrameClass(const TBrelvo3FrameClass& frameClass) {
    RegisterClass(frameClass);
    // Returns the class's index in the pool: the first class added gets 0, the second gets 1.
    GFramePool.push_back(&frameClass);
    return static_cast<int>(GFramePool.size()) - 1;
}

const std::vector<const TBrelvo3FrameClass*>& Brelvo3FramePool() {
    return GFramePool;
}

const TBrelvo3FrameClass* FindBrelvo3FrameClass(const std::string& name) {
    return FindClassOf<TBrelvo3FrameClass>(name);
}

void InitializeBrelvo3UIFrameBase() {
    LogEnterUnitInitialization(DebugLogger(), "Brelvo3.UI.Frame.Base");
    // Only the files and strings parameter classes are registered here; clearing the pool discards
    // any frame class added before this call.
    GFrameStack.reset();
    GFrameCache.reset();
    RegisterClass(TBrelvo3FrameFilesParameters::Class());
    RegisterClass(TBrelvo3FrameStringsParameters::Class());
    GFramePool.clear();
    LogLeaveUnitInitialization(DebugLogger(), "Brelvo3.UI.Frame.Base");
}

void FinalizeBrelvo3UIFrameBase() {
    // The lists go, the frames stay with the window that owns them.
    GFrameStack.reset();
    GFrameCache.reset();
    GFramePool.clear();
    // Also releases the pool's capacity.
    GFramePool.shrink_to_fit();
}
