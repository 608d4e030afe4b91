/*
 * Checks how controls built on TCustomBrelvoBGRAControl are placed in a parent widget: alignment
 * bands, border spacing, hidden or deleted siblings, anchors, and a bounds rule that every
 * geometry change must pass through. A renderer that computes nothing and a thin control subclass
 * give just enough of a control for placement to run. A square-keeping subclass counts each call
 * to its SetBounds override. The fixture shows a 300 x 200 parent before each test, so every
 * expected rectangle follows from those numbers.
 */
#include "Brelvo3.UI.Controls.Base.h"

#include <QApplication>
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include <memory>

namespace {

class TPlainRenderer : public TBrelvo3ControlBitmapCreator {
public:
    static const TBrelvo3ControlBitmapCreatorClass& Class() {
        // Built on the first call and kept until program exit, so the returned reference stays
        // valid for every control given it.
        static const TBrelvo3BitmapCreatorClassOf<TPlainRenderer> descriptor;
        return descriptor;
    }

protected:
    void CalculateRectangles() override {}
};

class TPlacedControl : public TCustomBrelvoBGRAControl {
public:
    static const TCustomBrelvoBGRAControlClass& PlainClass() {
        static const TCustomBrelvoBGRAControlClassOf<TPlainRenderer> descriptor;
        return descriptor;
    }
    // A positive size first sets a size x size square at the origin, and the alignment is applied
    // after it, so alTop and alBottom keep that height while alLeft and alRight keep that width;
    // alClient needs no size.
    explicit TPlacedControl(QWidget* parent, TAlign align = alNone, int size = 0)
        : TCustomBrelvoBGRAControl(PlainClass(), parent) {
        if (size > 0)
            SetBounds(0, 0, size, size);
        if (align != alNone)
            SetAlign(align);
    }
    void AssignRuntimeProperties() override {}
};

// A control whose bounds rule keeps it square (as the wheel does), by its height.
class TSquareControl : public TPlacedControl {
public:
    using TPlacedControl::TPlacedControl;
    // The requested width is dropped and the height used for both sides, so every path that
    // reaches this override ends square; RuleCount shows whether a path reached it.
    void SetBounds(int left, int top, int /*width*/, int height) override {
        ++RuleCount;
        TPlacedControl::SetBounds(left, top, height, height);
    }
    int RuleCount = 0;
};

class ControlPlacementTest : public ::testing::Test {
protected:
    void SetUp() override {
        FParent.resize(300, 200);
        FParent.show(); // resizes of a shown parent reach the children at once
    }
    // Outlives the locals of each test body, so every child made there is destroyed, and leaves
    // this parent, before the parent itself goes.
    QWidget FParent;
};

TEST_F(ControlPlacementTest, AlignedSiblingsShareTheParentInCreationOrder) {
    TPlacedControl top1(&FParent, alTop, 30);
    TPlacedControl client(&FParent, alClient);
    TPlacedControl top2(&FParent, alTop, 20);
    TPlacedControl bottom(&FParent, alBottom, 40);
    TPlacedControl left(&FParent, alLeft, 50);
    TPlacedControl right(&FParent, alRight, 60);
    // Top and bottom bands span the full width in creation order, and left and right share the
    // height between them, from 50 to 200 - 40 = 160; alClient takes the rest last though it was
    // created second: 300 - 50 - 60 = 190 by 110.
    EXPECT_EQ(top1.geometry(), QRect(0, 0, 300, 30));
    EXPECT_EQ(top2.geometry(), QRect(0, 30, 300, 20));
    EXPECT_EQ(bottom.geometry(), QRect(0, 160, 300, 40));
    EXPECT_EQ(left.geometry(), QRect(0, 50, 50, 110));
    EXPECT_EQ(right.geometry(), QRect(240, 50, 60, 110));
    EXPECT_EQ(client.geometry(), QRect(50, 50, 190, 110));

    FParent.resize(400, 300);
    EXPECT_EQ(top2.geometry(), QRect(0, 30, 400, 20));
    EXPECT_EQ(bottom.geometry(), QRect(0, 260, 400, 40));
    EXPECT_EQ(client.geometry(), QRect(50, 50, 290, 210));

    // Alignment wins over an explicit position; a new height moves the siblings.
    top2.SetBounds(70, 90, 10, 25);
    // Only the height of the requested bounds survives on an alTop control; 25 instead of 20 moves
    // the client to y 55 and leaves it 300 - 55 - 40 = 205 tall.
    EXPECT_EQ(top2.geometry(), QRect(0, 30, 400, 25));
    EXPECT_EQ(client.geometry(), QRect(50, 55, 290, 205));
}

TEST_F(ControlPlacementTest, BorderSpacingKeepsNeighboursApart) {
    TPlacedControl top(&FParent, alTop, 30);
    top.SetBorderSpacing({.Left = 4, .Top = 0, .Right = 6, .Bottom = 0, .Around = 2});
    TPlacedControl client(&FParent, alClient);
    client.SetBorderSpacing({.Left = 0, .Top = 0, .Right = 0, .Bottom = 10, .Around = 0});
    // Around adds to each side: the top control starts 4 + 2 from the left and 2 from the top and
    // is 300 - 6 - 8 wide; the client starts at 2 + 30 + 2 = 34, past the top control's outer
    // spacing, and stops 10 above the bottom.
    EXPECT_EQ(top.geometry(), QRect(6, 2, 300 - 6 - 8, 30));
    EXPECT_EQ(client.geometry(), QRect(0, 34, 300, 200 - 34 - 10));
}

TEST_F(ControlPlacementTest, HiddenOrDeletedSiblingsLeaveTheirSpace) {
    auto top = std::make_unique<TPlacedControl>(&FParent, alTop, 30);
    TPlacedControl client(&FParent, alClient);
    top->show();
    EXPECT_EQ(client.geometry(), QRect(0, 30, 300, 170));
    top->hide();
    EXPECT_EQ(client.geometry(), QRect(0, 0, 300, 200));
    top->show();
    EXPECT_EQ(client.geometry(), QRect(0, 30, 300, 170));
    top.reset();
    EXPECT_EQ(client.geometry(), QRect(0, 0, 300, 200));
}

TEST_F(ControlPlacementTest, AParentFreesItsAlignedChildrenCleanly) {
    auto parent = std::make_unique<QWidget>();
    parent->resize(100, 100);
    parent->show();
    // Each child is owned through Qt's parent link and deleted by the parent's destructor; the
    // test passes only if that teardown finishes.
    new TPlacedControl(parent.get(), alTop, 10);
    new TPlacedControl(parent.get(), alClient);
    auto* anchored = new TPlacedControl(parent.get());
    anchored->SetAnchors(akRight | akBottom);
    new TPlacedControl(parent.get(), alBottom, 10);
    parent.reset(); // no use of a freed child on the way
}

TEST_F(ControlPlacementTest, PlainWidgetsTakePartToo) {
    QWidget panel(&FParent);
    panel.resize(10, 50);
    // A plain QWidget takes an alignment through these free functions; its width of 10 becomes the
    // parent's 300 while its height of 50 stays.
    SetControlAlign(panel, alTop);
    TPlacedControl client(&FParent, alClient);
    EXPECT_EQ(ControlAlign(panel), alTop);
    EXPECT_EQ(panel.geometry(), QRect(0, 0, 300, 50));
    EXPECT_EQ(client.geometry(), QRect(0, 50, 300, 150));
}

TEST_F(ControlPlacementTest, AnchorsFollowTheParentsEdges) {
    const struct {
        TAnchors Anchors;
        QRect Expected; // after the parent grows by 100 x 50 from 300 x 200
    } cases[] = {
        {DefaultAnchors, QRect(20, 30, 40, 10)},
        {akTop | akRight, QRect(120, 30, 40, 10)},
        {akLeft | akRight | akTop, QRect(20, 30, 140, 10)},
        {akLeft | akBottom, QRect(20, 80, 40, 10)},
        {akLeft | akTop | akRight | akBottom, QRect(20, 30, 140, 60)},
        {0, QRect(70, 55, 40, 10)}, // neither edge: keeps its centre
    };
    // A fresh parent for each case starts every case from 300 x 200; with no anchors the control
    // keeps its centre by moving half the growth, 20 + 100 / 2 = 70 and 30 + 50 / 2 = 55.
    for (const auto& c : cases) {
        QWidget parent;
        parent.resize(300, 200);
        parent.show();
        TPlacedControl control(&parent);
        control.SetBounds(20, 30, 40, 10);
        control.SetAnchors(c.Anchors);
        parent.resize(400, 250);
        EXPECT_EQ(control.geometry(), c.Expected) << c.Anchors;
    }
}

TEST_F(ControlPlacementTest, AnchorsCatchUpWithAResizeMadeWhileHidden) {
    QWidget parent;
    parent.resize(300, 200);
    TPlacedControl control(&parent);
    control.SetBounds(250, 10, 40, 10);
    control.SetAnchors(akTop | akRight);
    // Resized while still hidden; the 200 pixels of growth are expected to apply once the parent
    // is shown, taking the right-anchored control from 250 to 450.
    parent.resize(500, 200);
    parent.show();
    EXPECT_EQ(control.geometry(), QRect(450, 10, 40, 10));
}

TEST_F(ControlPlacementTest, EveryBoundsChangeGoesThroughTheRule) {
    TSquareControl square(&FParent);
    square.show();
    square.resize(100, 60);
    EXPECT_EQ(square.size(), QSize(60, 60));
    square.setGeometry(5, 6, 30, 80);
    EXPECT_EQ(square.geometry(), QRect(5, 6, 80, 80));
    square.SetBounds(0, 0, 10, 20);
    EXPECT_EQ(square.size(), QSize(20, 20));

    // Aligned or laid out by Qt, the rule still holds.
    square.SetAlign(alLeft);
    // alLeft stretches the height to the parent's 200, and the rule then makes the width 200 as
    // well.
    EXPECT_EQ(square.geometry(), QRect(0, 0, 200, 200));

    QWidget holder;
    auto* layout = new QVBoxLayout(&holder);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* laidOut = new TSquareControl(nullptr);
    layout->addWidget(laidOut);
    holder.resize(120, 50);
    holder.show();
    QApplication::processEvents();
    EXPECT_EQ(laidOut->width(), laidOut->height());
    EXPECT_GT(laidOut->RuleCount, 0);

    // The limit of the top coordinate holds for Qt's own moves too.
    TPlacedControl plain(&FParent);
    plain.show();
    plain.move(3, 70000);
    EXPECT_EQ(plain.pos(), QPoint(3, 0));
}

} // namespace
