#include "Brelvo3.UI.Frame.Base.h"

#include "Kalvum.Debug.h"
#include "Platform.Exceptions.h"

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
    if (!source.InheritsFrom(Class()))
        return;
    const auto& files = static_cast<const TBrelvo3FrameFilesParameters&>(source);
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

std::unique_ptr<TFrameStack> GFrameStack;
std::unique_ptr<TFrameCache> GFrameCache;
std::vector<const TBrelvo3FrameClass*> GFramePool;

void ForgetFrame(TBrelvo3Frame* frame) {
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
    // The process-wide lists must never hand out a frame that is gone (a window closed and
    // another one opened in the same process).
    ForgetFrame(this);
}

void TBrelvo3Frame::AfterConstruction() {
    FFirstPaintPending = true;
    Parameters.reset();
    SetupActions();
    // Qt's widgets are double-buffered already.
    if (FClass.HasScrollBox()) {
        FScrollBox = new QScrollArea(this);
        FScrollBox->setWidgetResizable(false);
        FScrollBox->setVisible(false);
    }
}

void TBrelvo3Frame::SetParent(QWidget* parent) {
    QWidget::setParent(parent);
    if (!parent)
        return;
    FFirstPaintPending = true;
    if (FScrollBox) {
        FScrollBox->setFrameShape(QFrame::NoFrame);
        FScrollBox->setGeometry(rect());
        FScrollBox->setVisible(true);
    }
    PlaceTables();
    DoShow();
}

void TBrelvo3Frame::SetBounds(int left, int top, int width, int height) {
    setGeometry(left, top, width, height);
}

void TBrelvo3Frame::ChangeFrame(const TBrelvo3FrameClass* frameClass, bool showPageView,
                                TBrelvo3FrameParameters* parameters) {
    if (OnFrameChangeRequest)
        OnFrameChangeRequest(frameClass, showPageView, parameters);
}

void TBrelvo3Frame::CloseFrame() {
    if (OnFrameCloseRequest)
        OnFrameCloseRequest(this);
}

void TBrelvo3Frame::SetStatusButtons(TBrelvo3StatusButtonPanel* panel) {
    if (!FClass.ShowsStatus() || !panel)
        return;
    FStatusPanel = panel;
}

std::string TBrelvo3Frame::GetPageViewCaption() const {
    std::string caption = FClass.FrameCaption();
    if (CallerAction && caption == FClass.ClassName())
        caption = CallerAction->text().toStdString();
    return caption;
}

void TBrelvo3Frame::PlaceTables() {}

void TBrelvo3Frame::PlaceWheel() {}

void TBrelvo3Frame::AdjustScrollbarsForMainTable() {}

int TBrelvo3Frame::BottomTableTop() {
    return 0;
}

void TBrelvo3Frame::ApplyStyle(const TBrelvo3Style& style) {
    (void)style;
}

void TBrelvo3Frame::ProcessFiles(QObject* sender, const std::vector<std::string>& fileNames) {
    (void)sender;
    for (const auto& fileName : fileNames)
        LogVarString(DebugLogger(), "TBrelvo3Frame.ProcessFiles#FileNames", fileName, 0);
}

void TBrelvo3Frame::paintEvent(QPaintEvent* event) {
    QWidget::paintEvent(event);
    QueueFirstPaint();
}

void TBrelvo3Frame::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    QueueFirstPaint();
}

void TBrelvo3Frame::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    PlaceTables();
    PlaceWheel();
    if (FScrollBox)
        FScrollBox->setGeometry(rect());
    AdjustScrollbarsForMainTable();
}

void TBrelvo3Frame::mouseMoveEvent(QMouseEvent* event) {
    QWidget::mouseMoveEvent(event);
    if (OnFrameMouseMove) {
        const QPoint pos = event->position().toPoint();
        OnFrameMouseMove(this, event->modifiers(), event->buttons(), pos.x(), pos.y());
    }
}

void TBrelvo3Frame::QueueFirstPaint() {
    if (!FFirstPaintPending || FFirstPaintQueued)
        return;
    FFirstPaintQueued = true;
    QTimer::singleShot(0, this, [this] { RunFirstPaint(); });
}

void TBrelvo3Frame::RunFirstPaint() {
    FFirstPaintQueued = false;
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
    std::erase(FItems, frame);
}

TBrelvo3Frame* TFrameCache::GetOrCreateFrame(const TBrelvo3FrameClass& frameClass, QWidget* owner) {
    TBrelvo3Frame* candidate = nullptr;
    for (TBrelvo3Frame* frame : FItems)
        if (frame->InheritsFrom(frameClass))
            candidate = frame;
    if (candidate)
        return candidate;
    TBrelvo3Frame* frame = frameClass.Create(owner);
    FItems.push_back(frame);
    return frame;
}

void TFrameCache::Remove(TBrelvo3Frame* frame) {
    std::erase(FItems, frame);
}

TFrameStack& FrameStack() {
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
    GFramePool.shrink_to_fit();
}
