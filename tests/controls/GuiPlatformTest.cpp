#include "Brelvo3.UI.Controls.Base.h"
#include "Platform.Gui.Actions.h"
#include "Platform.Gui.Classes.h"

#include <QAction>
#include <gtest/gtest.h>

namespace {

// A small hierarchy: TAnimal <- TDog <- TPuppy, and TCat beside TDog.
class TAnimal {
public:
    virtual ~TAnimal() = default;
};
class TDog : public TAnimal {};
class TPuppy : public TDog {};
class TCat : public TAnimal {};

class TAnimalClass : public TClassDescriptorOf<TAnimal> {
public:
    virtual int Legs() const { return 4; }
};
using TDogClass = TClassDescriptorOf<TDog, TAnimalClass>;
using TPuppyClass = TClassDescriptorOf<TPuppy, TDogClass>;
using TCatClass = TClassDescriptorOf<TCat, TAnimalClass>;

const TAnimalClass GAnimal;
const TDogClass GDog;
const TPuppyClass GPuppy;
const TCatClass GCat;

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
    EXPECT_EQ(GPuppy.Legs(), 4);
    // Another descriptor object of the same type describes the same class.
    const TDogClass otherDog;
    EXPECT_TRUE(otherDog.SameClass(GDog));
    EXPECT_FALSE(GPuppy.SameClass(GDog));
}

TEST(ClassDescriptorTest, RegistryFindsClassesByNameIgnoringCase) {
    RegisterClass(GDog);
    RegisterClass(GPuppy);
    RegisterClass(GDog); // again: no second entry
    EXPECT_EQ(FindClass("TDog"), &GDog);
    EXPECT_EQ(FindClass("tpuppy"), &GPuppy);
    EXPECT_EQ(FindClassOf<TAnimalClass>("TPuppy"), &GPuppy);
    EXPECT_EQ(FindClassOf<TBrelvo3ControlBitmapCreatorClass>("TPuppy"), nullptr);
    EXPECT_EQ(FindClass("TCat"), nullptr);
    EXPECT_THROW(GetClass("TCat"), EClassNotFound);
    // A second descriptor of the same name takes the first one's place.
    const TDogClass otherDog;
    RegisterClass(otherDog);
    EXPECT_EQ(&GetClass("TDOG"), &otherDog);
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
    EXPECT_THROW(root.Create(), EAbstractError);
}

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

} // namespace
