/*
 * Tests the platform GUI layer. The class descriptors are checked for inheritance tests, a
 * case-insensitive name registry, dynamic class names and the error when an abstract class is
 * created. An action image-index property is checked for its change signal. Message and input
 * dialogs are checked for parent, title, plain text, escape and default buttons, translation and a
 * replaceable fake. Further tests cover the main-form pointer's lifetime, TOwnedWidget ownership
 * as a widget moves between Qt parents, and tooltip wrapping at two resolutions. The dialog
 * fixture installs a main form and clears it and the translations afterwards, so no state leaks
 * into other tests.
 */
#include "Brelvo3.UI.Controls.Base.h"
#include "Kalvum.PoFile.h"
#include "Kalvum.ResourceStrings.h"
#include "Platform.Gui.Actions.h"
#include "Platform.Gui.Application.h"
#include "Platform.Gui.Classes.h"
#include "Platform.Gui.Dialogs.h"
#include "Platform.Gui.Ownership.h"
#include "Platform.Gui.TextFit.h"
#include "TestSupport.GuiDialogs.h"
#include "TestSupport.GuiRender.h"
#include "TestSupport.GuiToolTip.h"

#include <QAction>
#include <QApplication>
#include <QInputDialog>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolTip>
#include <gtest/gtest.h>
#include <memory>

namespace {

// A small hierarchy: TAnimal <- TDog <- TPuppy, and TCat beside TDog.
class TAnimal {
public:
    // The virtual destructor makes the hierarchy polymorphic, so typeid through a TAnimal
    // reference yields the derived type.
    virtual ~TAnimal() = default;
};
class TDog : public TAnimal {};
class TPuppy : public TDog {};
class TCat : public TAnimal {};

// Each descriptor below passes its parent descriptor type as the second template argument. This
// gives them Legs, and InheritsFrom follows this chain of descriptor types.
class TAnimalClass : public TClassDescriptorOf<TAnimal> {
public:
    virtual int Legs() const { return 4; }
};
using TDogClass = TClassDescriptorOf<TDog, TAnimalClass>;
using TPuppyClass = TClassDescriptorOf<TPuppy, TDogClass>;
using TCatClass = TClassDescriptorOf<TCat, TAnimalClass>;

// Global descriptor objects; the tests compare their addresses.
const TAnimalClass GAnimal;
const TDogClass GDog;
const TPuppyClass GPuppy;
const TCatClass GCat;

// The rules the cases check: a class inherits from itself, siblings do not inherit from each
// other, and an ancestor never inherits from its descendant.
TEST(ClassDescriptorTest, InheritsFromFollowsTheChainOfDescriptorTypes) {
    const struct {
        const TClassDescriptor* Class;
        const TClassDescriptor* Ancestor;
        bool Expected;
    } cases[] = {
        {&GPuppy, &GDog, true},   {&GPuppy, &GAnimal, true}, {&GPuppy, &GPuppy, true},
        {&GDog, &GPuppy, false},  {&GCat, &GDog, false},     {&GDog, &GCat, false},
        {&GAnimal, &GDog, false}, {&GCat, &GAnimal, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.Class->InheritsFrom(*c.Ancestor), c.Expected)
            << c.Class->ClassName() << " from " << c.Ancestor->ClassName();
    EXPECT_EQ(GPuppy.ClassName(), "TPuppy");
    // Legs is inherited from TAnimalClass through the descriptor chain.
    EXPECT_EQ(GPuppy.Legs(), 4);
    // Another descriptor object of the same type describes the same class.
    const TDogClass otherDog;
    // SameClass compares the described type, not the object. otherDog is a separate object yet the
    // same class. GPuppy differs from GDog even though it inherits from it.
    EXPECT_TRUE(otherDog.SameClass(GDog));
    EXPECT_FALSE(GPuppy.SameClass(GDog));
}

TEST(ClassDescriptorTest, RegistryFindsClassesByNameIgnoringCase) {
    RegisterClass(GDog);
    RegisterClass(GPuppy);
    RegisterClass(GDog); // again: no second entry
    EXPECT_EQ(FindClass("TDog"), &GDog);
    EXPECT_EQ(FindClass("tpuppy"), &GPuppy);
    // FindClassOf also requires the found descriptor to be of the requested descriptor type.
    // GPuppy is a TAnimalClass and is found, but it is not a TBrelvo3ControlBitmapCreatorClass, so
    // that lookup gives nullptr.
    EXPECT_EQ(FindClassOf<TAnimalClass>("TPuppy"), &GPuppy);
    EXPECT_EQ(FindClassOf<TBrelvo3ControlBitmapCreatorClass>("TPuppy"), nullptr);
    EXPECT_EQ(FindClass("TCat"), nullptr);
    // For an unknown name, FindClass gives nullptr, while GetClass throws EClassNotFound.
    EXPECT_THROW(GetClass("TCat"), EClassNotFound);
    // A second descriptor of the same name takes the first one's place.
    const TDogClass otherDog;
    RegisterClass(otherDog);
    EXPECT_EQ(&GetClass("TDOG"), &otherDog);
    // A single unregistration of the replacing descriptor leaves no TDog entry. This shows that
    // only one TDog entry ever existed and that otherDog took it over.
    UnRegisterClass(otherDog);
    UnRegisterClass(GPuppy);
    EXPECT_EQ(FindClass("TDog"), nullptr);
    EXPECT_EQ(FindClass("TPuppy"), nullptr);
}

TEST(ClassDescriptorTest, ClassNameOfAnObjectIsItsDynamicType) {
    TPuppy puppy;
    const TAnimal& animal = puppy;
    EXPECT_EQ(ClassNameOf(animal), "TPuppy");
}

TEST(ClassDescriptorTest, TheAbstractRendererBaseCannotBeCreated) {
    const auto& root = TBrelvo3ControlBitmapCreator::Class();
    EXPECT_EQ(root.ClassName(), "TBrelvo3ControlBitmapCreator");
    // Creating through the root descriptor throws EAbstractError instead of returning an object.
    EXPECT_THROW(root.Create(), EAbstractError);
}

// -1 means no image. Setting the value it already holds emits no changed signal, so the count is 1
// after the repeated 24 and reaches 2 only when the value really changes to -1.
TEST(ActionImageIndexTest, DefaultsToMinusOneAndAnnouncesChanges) {
    QAction action;
    EXPECT_EQ(GetActionImageIndex(action), -1);
    int changes = 0;
    QObject::connect(&action, &QAction::changed, [&changes] { ++changes; });
    SetActionImageIndex(action, 24);
    EXPECT_EQ(GetActionImageIndex(action), 24);
    SetActionImageIndex(action, 24);
    EXPECT_EQ(changes, 1);
    SetActionImageIndex(action, -1);
    EXPECT_EQ(GetActionImageIndex(action), -1);
    EXPECT_EQ(changes, 2);
}

// The dialogs as the platform builds them, each checked before it would run.
class DialogsTest : public ::testing::Test {
protected:
    // The dialogs take the application's main form as their parent.
    void SetUp() override { SetApplicationMainForm(&FMainForm); }
    void TearDown() override {
        SetApplicationMainForm(nullptr);
        // The catalogue applied by the translation test is undone here, so later tests see the
        // untranslated texts.
        ResetTranslations();
    }

    // The texts are sorted so that the comparison does not depend on the order in which the box
    // lays out its buttons.
    static QStringList ButtonTexts(const QMessageBox& box) {
        QStringList texts;
        for (QAbstractButton* button : box.buttons())
            texts << button->text();
        texts.sort();
        return texts;
    }

    QWidget FMainForm;
};

TEST_F(DialogsTest, MessageBoxHasItsTitleParentEscapeAndDefaultButton) {
    // The cases show the rules. An empty caption takes the name of the kind, and an empty button
    // set still gives OK. Escape goes to Cancel when present, otherwise to No, otherwise to OK.
    // The default is Yes, or OK when there is no Yes.
    const struct {
        std::string Caption;
        TMsgDlgType Kind;
        TMsgDlgButtons Buttons;
        QString Title;
        QStringList Texts; // sorted
        TModalResult Escape;
        TModalResult Default;
    } cases[] = {
        {"Delete", mtConfirmation, mbYesNo, "Delete", {"&No", "&Yes"}, mrNo, mrYes},
        {"",
         mtConfirmation,
         mbYesNoCancel,
         "Confirmation",
         {"&No", "&Yes", "Cancel"},
         mrCancel,
         mrYes},
        {"", mtError, {mbOK}, "Error", {"&OK"}, mrOk, mrOk},
        {"", mtWarning, {}, "Warning", {"&OK"}, mrOk, mrOk},
        {"Brelvo Ombrel", mtError, mbOKCancel, "Brelvo Ombrel", {"&OK", "Cancel"}, mrCancel, mrOk},
    };
    for (const auto& c : cases) {
        // The text contains tags, but the format must be PlainText, so the tags are shown
        // literally.
        auto box = CreateMessageDialog(c.Caption, "Text <b>not</b> markup", c.Kind, c.Buttons);
        EXPECT_EQ(box->parentWidget(), &FMainForm);
        EXPECT_EQ(box->windowTitle(), c.Title);
        EXPECT_EQ(box->textFormat(), Qt::PlainText);
        EXPECT_EQ(ButtonTexts(*box), c.Texts) << c.Title.toStdString();
        ASSERT_NE(box->escapeButton(), nullptr);
        // Each button carries its modal result in the modalResult property.
        EXPECT_EQ(box->escapeButton()->property("modalResult").toInt(), c.Escape);
        ASSERT_NE(box->defaultButton(), nullptr);
        EXPECT_EQ(box->defaultButton()->property("modalResult").toInt(), c.Default);
    }
}

TEST_F(DialogsTest, EscapeAndButtonsGiveTheirResults) {
    auto box = CreateMessageDialog("Remove", "Remove it?", mtConfirmation, mbYesNo);
    // A zero-delay timer fires only once exec's event loop runs, and box.get() as the context
    // drops the timer if the box is gone. With only Yes and No, Escape gives No.
    QTimer::singleShot(0, box.get(), [&box] {
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(box.get(), &escape);
    });
    box->exec();
    EXPECT_EQ(ModalResultOfButton(*box), mrNo);

    auto yes = CreateMessageDialog("Remove", "Remove it?", mtConfirmation, mbYesNo);
    QTimer::singleShot(0, yes.get(), [&yes] { yes->defaultButton()->click(); });
    yes->exec();
    EXPECT_EQ(ModalResultOfButton(*yes), mrYes);
}

TEST_F(DialogsTest, TextsComeFromTheComponentLibraryCatalogue) {
    TPOFile catalogue;
    ASSERT_TRUE(
        catalogue.LoadFromString("msgid \"\"\nmsgstr \"\"\n\n"
                                 "#: lclstrconsts.rsmbyes\nmsgid \"&Yes\"\nmsgstr \"&Ja\"\n\n"
                                 "#: lclstrconsts.rsmbcancel\nmsgid \"Cancel\"\n"
                                 "msgstr \"Abbrechen\"\n\n"
                                 "#: lclstrconsts.rsmtconfirmation\nmsgid "
                                 "\"Confirmation\"\nmsgstr \"Bestätigung\"\n"));
    MsgDlgButtonText(mbYes); // registered before the catalogue applies, like at start-up
    // Only texts whose catalogue ids match are translated. "&No" has no entry and stays
    // untranslated, and "Abbrechen" sorts after the two texts that begin with '&'.
    ApplyTranslations(catalogue, "LCLStrConsts");
    auto box = CreateMessageDialog("", "?", mtConfirmation, mbYesNoCancel);
    EXPECT_EQ(box->windowTitle(), QString::fromUtf8("Bestätigung"));
    EXPECT_EQ(ButtonTexts(*box), QStringList({"&Ja", "&No", "Abbrechen"}));
    auto input = CreateInputQueryDialog("Add", "Address:", "x");
    // The input dialog uses the same translated Cancel text.
    EXPECT_EQ(input->cancelButtonText(), "Abbrechen");
}

TEST_F(DialogsTest, InputQueryIsParentedAndTitled) {
    auto dialog = CreateInputQueryDialog("Add e-mail address", "Address:", "old@example.com");
    EXPECT_EQ(dialog->parentWidget(), &FMainForm);
    EXPECT_EQ(dialog->windowTitle(), "Add e-mail address");
    EXPECT_EQ(dialog->labelText(), "Address:");
    EXPECT_EQ(dialog->textValue(), "old@example.com");
    EXPECT_EQ(dialog->okButtonText(), "&OK");
}

// ApplicationMainForm becomes nullptr as soon as the widget is deleted, without any call to
// SetApplicationMainForm(nullptr).
TEST_F(DialogsTest, MainFormPointerFollowsTheWindowsLife) {
    auto window = std::make_unique<QWidget>();
    SetApplicationMainForm(window.get());
    EXPECT_EQ(ApplicationMainForm(), window.get());
    window.reset();
    EXPECT_EQ(ApplicationMainForm(), nullptr);
}

TEST_F(DialogsTest, AReplacementReceivesEveryDialog) {
    // While the fake exists, it receives every dialog call and hands out queued answers in order.
    // Once its message queue is empty, the second MessageDlg still yields mrOk.
    TFakeDialogs fake;
    fake.MessageResults.push_back(mrYes);
    fake.InputAnswers.push_back("new@example.com");
    fake.InputAnswers.push_back(std::nullopt);
    EXPECT_EQ(MessageDlg("Question", mtConfirmation, mbYesNo), mrYes);
    EXPECT_EQ(MessageDlg("Error", mtError, {mbOK}), mrOk);
    std::string value = "old";
    EXPECT_TRUE(InputQuery("Add", "Address:", value));
    EXPECT_EQ(value, "new@example.com");
    // A nullopt answer acts as a cancel: InputQuery returns false and leaves the value unchanged.
    EXPECT_FALSE(InputQuery("Add", "Address:", value));
    EXPECT_EQ(value, "new@example.com");
    ShowMessage("lbsLookupException");
    // Five calls are recorded in order: two messages, two queries and one ShowMessage. Calls[3] is
    // the second query, and it holds the value that was passed in, because its answer was nullopt.
    ASSERT_EQ(fake.Calls.size(), 5u);
    EXPECT_EQ(fake.Calls[0].Buttons, mbYesNo);
    EXPECT_EQ(fake.Calls[3].Value, "new@example.com");
    EXPECT_EQ(fake.Calls[4].Kind, TFakeDialogs::ckShowMessage);
    EXPECT_EQ(fake.Calls[4].Message, "lbsLookupException");
}

} // namespace

namespace {

TEST(OwnershipTest, AnOwnedWidgetOutlivesTheParentsItMovesBetween) {
    // TOwnedWidget holds the widget apart from its Qt parent. Deleting the parent does not free
    // the widget; it is detached instead, so parentWidget becomes null.
    TOwnedWidget<QWidget> panel(new QWidget);
    QPointer<QWidget> watch(panel.get());
    auto frameA = std::make_unique<QWidget>();
    frameA->show();
    panel->setParent(frameA.get());
    panel->show();
    frameA.reset();
    ASSERT_FALSE(watch.isNull()) << "the frame's end does not free the panel";
    EXPECT_EQ(panel->parentWidget(), nullptr);

    QWidget frameB;
    panel->setParent(&frameB);
    EXPECT_EQ(panel->parentWidget(), &frameB);
    // reset frees the widget, and frameB no longer lists it as a child.
    panel.reset();
    EXPECT_TRUE(watch.isNull()) << "the owner frees it";
    EXPECT_TRUE(frameB.children().isEmpty());
}

TEST(OwnershipTest, AWidgetFreedElsewhereIsNotFreedTwice) {
    TOwnedWidget<QWidget> owned(new QWidget);
    // The widget is deleted behind the owner's back. The owner then tests false, and resetting it
    // frees nothing a second time.
    delete owned.get();
    EXPECT_FALSE(owned);
    owned.reset(); // nothing left to free

    // Released, the widget follows Qt's rule again.
    TOwnedWidget<QWidget> released(new QWidget);
    QPointer<QWidget> watch(released.get());
    auto parent = std::make_unique<QWidget>();
    // After release, ownership passes back to the Qt parent, so deleting that parent frees the
    // widget.
    released.release()->setParent(parent.get());
    parent.reset();
    EXPECT_TRUE(watch.isNull());
}

// Tooltips as Qt shows them: lines of a readable width (a shorter text keeps its own), the text
// as plain text whatever it holds, at 96 and 192 pixels per inch.
TEST(ToolTipTextTest, ShownAtAReadableWidthAsPlainText) {
    std::string sentence;
    while (sentence.size() < 600)
        sentence += "The service could not be reached in time, so nothing was changed. ";
    // pop_back drops the trailing space left by the last repetition.
    sentence.pop_back();
    // A single 480-character word has no break points, yet it must still wrap.
    const std::string run(480, 'w');
    struct TCase {
        const char* Name;
        std::string Text, Shown;
        bool Wrapped;
    } cases[] = {
        {"short", "jdoe - Dropbox", "jdoe - Dropbox", false},
        {"sentence", sentence, sentence, true},
        {"run", run, run, true},
        {"lines", "Unable to check for updates.\nHTTP 503",
         "Unable to check for updates.\nHTTP 503", false},
        {"mark-up", "<b>bold</b> & <i>more", "<b>bold</b> & <i>more", false},
        {"bidi", "abc\u202Edef", "abc<U+202E>def", false},
    };
    QWidget widget;
    widget.resize(200, 100);
    widget.show();
    const QFontMetrics metrics(QToolTip::font());
    for (int ppi : {96, 192}) {
        // The scope keeps 96 pixels per inch and sets the device ratio to ppi / 96, which is 1 and
        // then 2.
        TScreenResolutionScope scope(96, ppi / 96.0);
        for (const TCase& c : cases) {
            SCOPED_TRACE(std::string(c.Name) + " " + std::to_string(ppi));
            // Hiding the tip and waiting until it is gone makes every case measure a freshly shown
            // tooltip.
            QToolTip::hideText();
            ASSERT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 2000));
            QToolTip::showText(widget.mapToGlobal(QPoint(10, 10)), ToolTipText(c.Text), &widget);
            QWidget* tip = ShownToolTipLabel();
            ASSERT_NE(tip, nullptr);
            EXPECT_EQ(ShownToolTipText().toStdString(), c.Shown);
            const int lineHeight = metrics.lineSpacing();
            int widest = 0;
            for (const QString& line : QString::fromStdString(c.Shown).split('\n'))
                widest = std::max(widest, metrics.horizontalAdvance(line));
            if (c.Wrapped) {
                // Long texts wrap to a width of 380 to 450 pixels plus up to 24 of margin and
                // frame, and they take more than two lines.
                EXPECT_GE(tip->width(), 380);
                EXPECT_LE(tip->width(), 450 + 24);
                EXPECT_GT(tip->height(), 2 * lineHeight);
            } else {
                // One line for each line of the text, as wide as the widest.
                EXPECT_GE(tip->width(), widest);
                // 24 pixels leaves room for the label's margins and frame.
                EXPECT_LE(tip->width(), widest + 24);
                const auto lines =
                    static_cast<int>(QString::fromStdString(c.Shown).count('\n')) + 1;
                // Allows less than one extra line of height beyond the text's own lines.
                EXPECT_LT(tip->height(), (lines + 1) * lineHeight);
            }
            SaveShot(RenderControlImage(*tip),
                     "tooltip-" + std::string(c.Name) + "-" + std::to_string(ppi) + ".png");
        }
    }
    QToolTip::hideText();
}

} // namespace
