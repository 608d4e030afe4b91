/*
 * Tests the frame base: class descriptors and their inheritance checks, the frame cache that keeps
 * one frame per class, the frame stack, and the window's open, back and reopen sequence with the
 * hooks it runs. TCountingFrame records how often each hook runs and which class it was opened
 * from. Its two descendants give a class with a caption of its own and a sibling, used for
 * ancestor lookups in the cache. Further tests cover copying between parameter classes, lookup by
 * name in the parameter and frame registries, page-view captions and forwarding of mouse moves.
 */
#include "Brelvo3.UI.Frame.Base.h"
#include "Platform.Exceptions.h"
#include "ShellTestSupport.h"

#include <QAction>
#include <QApplication>
#include <QMouseEvent>
#include <gtest/gtest.h>

namespace {

// Counts the hooks the base and the window run.
class TCountingFrame : public TBrelvo3Frame {
public:
    struct TClass : TBrelvo3FrameClassOf<TCountingFrame, TBrelvo3Frame> {};
    static const TClass& Class() {
        static const TClass descriptor;
        return descriptor;
    }
    using TBrelvo3Frame::TBrelvo3Frame;

    // Each override only counts its call or keeps its argument, so tests can tell exactly when the
    // base and the window run each hook.
    void DoShow() override { ++ShowCount; }
    void DoFirstPaint() override { ++FirstPaintCount; }
    void DoParametersAssigned() override { ++ParametersAssignedCount; }
    void DoFrameOpened(const TBrelvo3FrameClass* previous) override { Previous = previous; }
    void SetupActions() override { ++SetupActionsCount; }

    int ShowCount = 0;
    int FirstPaintCount = 0;
    int ParametersAssignedCount = 0;
    int SetupActionsCount = 0;
    const TBrelvo3FrameClass* Previous = nullptr;
};

// A descendant with a caption of its own.
class TCaptionFrame : public TCountingFrame {
public:
    struct TClass : TBrelvo3FrameClassOf<TCaptionFrame, TCountingFrame> {
        std::string FrameCaption() const override { return "Own caption"; }
    };
    static const TClass& Class() {
        static const TClass descriptor;
        return descriptor;
    }
    using TCountingFrame::TCountingFrame;
};

class TOtherFrame : public TCountingFrame {
public:
    struct TClass : TBrelvo3FrameClassOf<TOtherFrame, TCountingFrame> {};
    static const TClass& Class() {
        static const TClass descriptor;
        return descriptor;
    }
    using TCountingFrame::TCountingFrame;
};

// Unchecked cast; only valid for frames made from TCountingFrame or one of its descendants.
TCountingFrame& Counting(TBrelvo3Frame* frame) {
    return *static_cast<TCountingFrame*>(frame);
}

} // namespace

using FrameBaseTest = TFrameTest;

TEST_F(FrameBaseTest, ClassDescriptorsAnswerTheBaseQuestions) {
    const TBrelvo3FrameClass& base = TBrelvo3Frame::Class();
    EXPECT_EQ(base.MainTableClass(), nullptr);
    // A bare frame class offers none of the optional parts, centres the wheel, and below its
    // caption defaults to the class name.
    EXPECT_FALSE(base.ShowsWheel() || base.ShowsStatus() || base.ShowsBottomTable() ||
                 base.ShowsBottomSecondaryTable() || base.AcceptsDroppedFiles() ||
                 base.HasScrollBox());
    EXPECT_EQ(base.WheelVerticalPosition(), taCenter);
    EXPECT_EQ(TCountingFrame::Class().FrameCaption(), "TCountingFrame");
    EXPECT_TRUE(TCaptionFrame::Class().InheritsFrom(TBrelvo3Frame::Class()));
    EXPECT_TRUE(TCaptionFrame::Class().InheritsFrom(TCountingFrame::Class()));
    EXPECT_FALSE(TCountingFrame::Class().InheritsFrom(TCaptionFrame::Class()));
    // Siblings do not inherit from each other, though they share an ancestor.
    EXPECT_FALSE(TCaptionFrame::Class().InheritsFrom(TOtherFrame::Class()));
}

TEST_F(FrameBaseTest, CacheKeepsOneFramePerClassAndAnswersAncestorsWithTheLastDescendant) {
    QWidget owner;
    TFrameCache& cache = FrameCache();
    TBrelvo3Frame* caption = cache.GetOrCreateFrame(TCaptionFrame::Class(), &owner);
    ASSERT_NE(caption, nullptr);
    EXPECT_EQ(&caption->ClassType(), &TCaptionFrame::Class());
    EXPECT_EQ(caption->parentWidget(), &owner);
    EXPECT_FALSE(caption->isVisible());
    // A new cached frame is parented to the owner, hidden, and has run SetupActions exactly once;
    // asking again returns the same frame without building one.
    EXPECT_EQ(Counting(caption).SetupActionsCount, 1);
    EXPECT_EQ(cache.GetOrCreateFrame(TCaptionFrame::Class(), &owner), caption);

    TBrelvo3Frame* other = cache.GetOrCreateFrame(TOtherFrame::Class(), &owner);
    EXPECT_NE(other, caption);
    EXPECT_EQ(cache.Count(), 2u);
    // Asked for the common ancestor: the last cached descendant wins, nothing new is made.
    EXPECT_EQ(cache.GetOrCreateFrame(TCountingFrame::Class(), &owner), other);
    EXPECT_EQ(cache.Count(), 2u);

    // A frame that is freed leaves the lists, so a later window never gets a dead frame.
    FrameStack().Push(other);
    // Deleting a frame removes it from both the cache and the stack, so the ancestor request
    // afterwards falls back to the remaining descendant.
    delete other;
    EXPECT_EQ(cache.Count(), 1u);
    EXPECT_EQ(FrameStack().Count(), 0u);
    EXPECT_EQ(cache.GetOrCreateFrame(TCountingFrame::Class(), &owner), caption);
}

TEST_F(FrameBaseTest, StackOnEmptyAndSingleFrame) {
    TFrameStack stack;
    // An empty stack answers null to every query rather than failing, and so does PeekPrevious
    // when only one frame is on the stack.
    EXPECT_EQ(stack.Pop(), nullptr);
    EXPECT_EQ(stack.Peek(), nullptr);
    EXPECT_EQ(stack.PeekPrevious(), nullptr);
    QWidget owner;
    TBrelvo3Frame* a = TCountingFrame::Class().Create(&owner);
    TBrelvo3Frame* b = TOtherFrame::Class().Create(&owner);
    stack.Push(a);
    EXPECT_EQ(stack.Peek(), a);
    EXPECT_EQ(stack.PeekPrevious(), nullptr);
    stack.Push(b);
    EXPECT_EQ(stack.PeekPrevious(), a);
    EXPECT_EQ(stack.Pop(), b);
    EXPECT_EQ(stack.Pop(), a);
    EXPECT_EQ(stack.Pop(), nullptr);
}

TEST_F(FrameBaseTest, OpenBackAndReopenWithParameters) {
    TStandInWindow window;
    window.show();

    TBrelvo3Frame* start = window.Open(TCountingFrame::Class(), nullptr, false);
    QApplication::processEvents();
    EXPECT_EQ(Counting(start).ShowCount, 1);
    EXPECT_EQ(Counting(start).FirstPaintCount, 1);
    EXPECT_EQ(Counting(start).Previous, nullptr);
    // The opened frame fills the window except for the bottom spacing.
    EXPECT_EQ(start->geometry(), QRect(0, 0, 880, 495 - TStandInWindow::BottomSpacing));

    TBrelvo3FrameStringsParameters first;
    first.Text = "first";
    // Opened with page view and with parameters, on top of start.
    TBrelvo3Frame* other = window.Open(TOtherFrame::Class(), nullptr, true, &first);
    QApplication::processEvents();
    EXPECT_FALSE(start->isVisible());
    EXPECT_TRUE(other->isVisible());
    ASSERT_EQ(FrameStack().Count(), 2u);
    EXPECT_EQ(FrameStack().Peek(), other);
    EXPECT_EQ(Counting(other).Previous, &TCountingFrame::Class());
    ASSERT_NE(other->Parameters, nullptr);
    // The frame owns a copy of its own class, not the caller's object.
    EXPECT_NE(other->Parameters.get(), &first);
    EXPECT_EQ(&other->Parameters->ClassType(), &TBrelvo3FrameStringsParameters::Class());
    EXPECT_EQ(static_cast<TBrelvo3FrameStringsParameters&>(*other->Parameters).Text, "first");
    EXPECT_EQ(Counting(other).ParametersAssignedCount, 1);
    TBrelvo3FrameParameters* kept = other->Parameters.get();

    // Going back pops the top and shows the frame below again with its stored page-view flag.
    other->CloseFrame();
    QApplication::processEvents();
    EXPECT_EQ(FrameStack().Count(), 1u);
    EXPECT_EQ(window.CurrentFrame, start);
    EXPECT_TRUE(start->isVisible());
    // Start was opened with page view off, and going back restores that stored flag.
    EXPECT_FALSE(start->PageViewShown);
    EXPECT_EQ(Counting(start).ShowCount, 2);
    // Being shown again counts another show and another first paint.
    EXPECT_EQ(Counting(start).FirstPaintCount, 2);
    // The last frame is never popped.
    start->CloseFrame();
    // Closing the only frame leaves it on the stack.
    EXPECT_EQ(FrameStack().Count(), 1u);

    // Reopening reuses the cached frame and its parameters object.
    TBrelvo3FrameStringsParameters second;
    second.Text = "second";
    // Changing to a cached frame reuses it, and its existing parameters object takes the new
    // values in place instead of being replaced.
    start->ChangeFrame(&TOtherFrame::Class(), false, &second);
    QApplication::processEvents();
    EXPECT_EQ(window.CurrentFrame, other);
    EXPECT_EQ(FrameCache().Count(), 2u);
    EXPECT_EQ(other->Parameters.get(), kept);
    EXPECT_EQ(static_cast<TBrelvo3FrameStringsParameters&>(*other->Parameters).Text, "second");
    EXPECT_EQ(Counting(other).ShowCount, 2);
    EXPECT_EQ(Counting(other).FirstPaintCount, 2);
    EXPECT_EQ(Counting(other).ParametersAssignedCount, 2);

    // Opening the frame already on top does not push it again but shows it again.
    window.Open(TOtherFrame::Class());
    QApplication::processEvents();
    EXPECT_EQ(FrameStack().Count(), 2u);
    EXPECT_EQ(Counting(other).ShowCount, 3);
    EXPECT_EQ(Counting(other).FirstPaintCount, 3);
}

TEST_F(FrameBaseTest, FirstPaintWaitsUntilTheFrameIsShown) {
    QWidget owner;
    TBrelvo3Frame* frame = FrameCache().GetOrCreateFrame(TCountingFrame::Class(), &owner);
    frame->SetParent(&owner);
    frame->setVisible(true);
    QApplication::processEvents();
    // The owner is not shown, so the frame is not either.
    EXPECT_EQ(Counting(frame).FirstPaintCount, 0);
    EXPECT_TRUE(frame->FirstPaintPending());
    owner.resize(200, 100);
    owner.show();
    QApplication::processEvents();
    EXPECT_EQ(Counting(frame).FirstPaintCount, 1);
    frame->update();
    QApplication::processEvents();
    // A later repaint does not run the first paint hook again.
    EXPECT_EQ(Counting(frame).FirstPaintCount, 1);
}

TEST_F(FrameBaseTest, ParametersAssignment) {
    const std::vector<std::string> files{"a.txt", "b.txt"};
    TBrelvo3FrameFilesParameters source;
    source.FileName = "list";
    source.Files = &files;

    TBrelvo3FrameFilesParameters target;
    target.AssignParameters(source);
    // The file list is shared by pointer, so the source list must outlive every parameters object
    // that points to it.
    EXPECT_EQ(target.Files, &files); // shared, not copied
    EXPECT_EQ(target.FileName, "list");

    TBrelvo3FrameStringsParameters strings;
    strings.Text = "kept";
    // Assigning between unrelated parameter classes changes nothing, in either direction.
    strings.AssignParameters(source); // another class: nothing
    EXPECT_EQ(strings.Text, "kept");
    target.AssignParameters(strings);
    EXPECT_EQ(target.FileName, "list");

    TBrelvo3FrameFilenameParameters fileName;
    // This pairing throws EConvertError instead of being ignored.
    EXPECT_THROW(fileName.AssignParameters(source), EConvertError);

    EXPECT_EQ(FindFrameParametersClass("TBrelvo3FrameFilesParameters"),
              &TBrelvo3FrameFilesParameters::Class());
    EXPECT_EQ(FindFrameParametersClass("TBrelvo3FrameStringsParameters"),
              &TBrelvo3FrameStringsParameters::Class());
    // The filename parameters class is not registered, which is what makes the next test abandon
    // its open.
    EXPECT_EQ(FindFrameParametersClass("TBrelvo3FrameFilenameParameters"), nullptr);
}

TEST_F(FrameBaseTest, OpeningWithAnUnregisteredParametersClassIsAbandoned) {
    TStandInWindow window;
    window.show();
    TBrelvo3Frame* start = window.Open(TCountingFrame::Class());
    TBrelvo3FrameFilenameParameters unregistered;
    TBrelvo3Frame* other = window.Open(TOtherFrame::Class(), nullptr, true, &unregistered);
    // The open is dropped entirely: no parameters, no push, and the current frame stays start.
    EXPECT_EQ(other->Parameters, nullptr);
    EXPECT_EQ(FrameStack().Count(), 1u);
    EXPECT_EQ(window.CurrentFrame, start);
}

TEST_F(FrameBaseTest, PageViewCaption) {
    QWidget owner;
    QAction caller("From the action");
    TBrelvo3Frame* counting = TCountingFrame::Class().Create(&owner);
    TBrelvo3Frame* caption = TCaptionFrame::Class().Create(&owner);
    EXPECT_EQ(counting->GetPageViewCaption(), "TCountingFrame");
    counting->CallerAction = &caller;
    EXPECT_EQ(counting->GetPageViewCaption(), "From the action");
    caption->CallerAction = &caller;
    // The page-view caption falls back to the class name; a caller action's text replaces that
    // default, but a class with its own caption keeps it.
    EXPECT_EQ(caption->GetPageViewCaption(), "Own caption");
}

TEST_F(FrameBaseTest, MouseMovesReachTheWindowWithoutAPressedButton) {
    QWidget owner;
    TBrelvo3Frame* frame = TCountingFrame::Class().Create(&owner);
    // Mouse tracking is on, so moves with no button pressed still arrive and are passed on with
    // the sender and local coordinates.
    EXPECT_TRUE(frame->hasMouseTracking());
    QPoint seen;
    TBrelvo3Frame* sender = nullptr;
    frame->OnFrameMouseMove = [&](TBrelvo3Frame* s, Qt::KeyboardModifiers, Qt::MouseButtons, int x,
                                  int y) {
        sender = s;
        seen = QPoint(x, y);
    };
    QMouseEvent move(QEvent::MouseMove, QPointF(12, 34), QPointF(12, 34), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(frame, &move);
    EXPECT_EQ(sender, frame);
    EXPECT_EQ(seen, QPoint(12, 34));
}

TEST_F(FrameBaseTest, FramePoolFindsClassesByName) {
    // Registration returns each class's index in order of adding; lookup needs the exact name, so
    // a name that differs in case and spacing finds nothing.
    EXPECT_EQ(AddBrelvo3FrameClass(TCountingFrame::Class()), 0);
    EXPECT_EQ(AddBrelvo3FrameClass(TOtherFrame::Class()), 1);
    EXPECT_EQ(FindBrelvo3FrameClass("TOtherFrame"), &TOtherFrame::Class());
    EXPECT_EQ(FindBrelvo3FrameClass("tother frame"), nullptr);
}
