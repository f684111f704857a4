/*
 * Tests run-time class information, assignment between persistent objects and the registry that
 * finds classes by name. TAnimal copies legs into any TAnimal target and hands every other target
 * to TPersistent::AssignTo, whose error names both classes. TNeedsArgument has no default
 * constructor, so its class information cannot build it. The registry is global, so the fixture
 * unregisters after each test the classes that test may have left registered.
 */
#include "base/Classes.h"

#include <gtest/gtest.h>

#include "base/ClassRegistry.h"
#include "base/Exceptions.h"

namespace base {
namespace {

class TAnimal : public TPersistent {
  NIMBREL_CLASS(TAnimal, TPersistent)
  int legs = 4;
  // Used when a TAnimal is the source of an assignment; a TCat can fill a TDog because both derive
  // from TAnimal.
  void AssignTo(TPersistent& dest) const override {
    if (auto* animal = dynamic_cast<TAnimal*>(&dest)) {
      animal->legs = legs;
      return;
    }
    TPersistent::AssignTo(dest);
  }
};
class TDog : public TAnimal {
  NIMBREL_CLASS(TDog, TAnimal)
};
class TCat : public TAnimal {
  NIMBREL_CLASS(TCat, TAnimal)
};
class TStone : public TPersistent {
  NIMBREL_CLASS(TStone, TPersistent)
};
class TNeedsArgument : public TObject {
  NIMBREL_CLASS(TNeedsArgument, TObject)
  explicit TNeedsArgument(int) {}
};

TEST(ClassInfoTest, AnswersDerivationAndCommonAncestor) {
  EXPECT_TRUE(TDog::StaticClass().InheritsFrom(TAnimal::StaticClass()));
  EXPECT_TRUE(TDog::StaticClass().InheritsFrom(TObject::StaticClass()));
  EXPECT_TRUE(TDog::StaticClass().InheritsFrom(TDog::StaticClass()));
  EXPECT_FALSE(TAnimal::StaticClass().InheritsFrom(TDog::StaticClass()));
  EXPECT_FALSE(TDog::StaticClass().InheritsFrom(TCat::StaticClass()));

  // The nearest class both share: TDog and TCat give TAnimal, a class and its own parent give the
  // parent, and TNeedsArgument shares only TObject.
  EXPECT_EQ(&CommonAncestor(TDog::StaticClass(), TCat::StaticClass()), &TAnimal::StaticClass());
  EXPECT_EQ(&CommonAncestor(TDog::StaticClass(), TAnimal::StaticClass()), &TAnimal::StaticClass());
  EXPECT_EQ(&CommonAncestor(TDog::StaticClass(), TStone::StaticClass()),
            &TPersistent::StaticClass());
  EXPECT_EQ(&CommonAncestor(TDog::StaticClass(), TNeedsArgument::StaticClass()),
            &TObject::StaticClass());
}

TEST(ClassInfoTest, VirtualConstructorBuildsTheDynamicClass) {
  const ClassInfo& info = TCat::StaticClass();
  std::unique_ptr<TObject> object = info.Create();
  EXPECT_EQ(object->ClassName(), "TCat");
  EXPECT_TRUE(object->Is<TAnimal>());
  // With no default constructor the class reports that it cannot be created, and Create throws.
  EXPECT_FALSE(TNeedsArgument::StaticClass().CanCreate());
  EXPECT_THROW(TNeedsArgument::StaticClass().Create(), EInvalidOperation);
}

TEST(PersistentTest, AssignUsesTheSourceOrReportsBothClasses) {
  TDog dog;
  TCat cat;
  cat.legs = 3;
  dog.Assign(cat);
  EXPECT_EQ(dog.legs, 3);

  TStone stone;
  try {
    stone.Assign(cat);
    FAIL() << "no error";
  } catch (const EConvertError& e) {
    EXPECT_STREQ(e.what(), "Cannot assign a TCat to a TStone");
  }
  // TStone adds no AssignTo, so it cannot be the source for a TCat either.
  EXPECT_THROW(cat.Assign(stone), EConvertError);
}

class ClassRegistryTest : public ::testing::Test {
 protected:
  void TearDown() override {
    UnregisterObjectClasses({&TDog::StaticClass(), &TCat::StaticClass(), &TStone::StaticClass()});
  }
};

TEST_F(ClassRegistryTest, FindsByNameInAnyCaseAndCreates) {
  RegisterClass(TDog::StaticClass());
  // Lookup ignores the case of the name.
  EXPECT_EQ(GetClass("tdog"), &TDog::StaticClass());
  EXPECT_EQ(CreateObjectOfClass("TDOG")->ClassName(), "TDog");
  // GetClass gives null for an unknown name, while FindClass throws.
  EXPECT_EQ(GetClass("TCat"), nullptr);
  try {
    FindClass("TCat");
    FAIL() << "no error";
  } catch (const EClassNotFound& e) {
    EXPECT_STREQ(e.what(), "Class TCat not found");
  }
}

TEST_F(ClassRegistryTest, AliasesNameTheSameClassAndLeaveWithIt) {
  RegisterClass(TCat::StaticClass());
  RegisterClassAlias(TCat::StaticClass(), "TKitten");
  EXPECT_EQ(GetClass("TKitten"), &TCat::StaticClass());
  UnregisterClass(TCat::StaticClass());
  // Unregistering the class also removes its aliases.
  EXPECT_EQ(GetClass("TKitten"), nullptr);
  EXPECT_EQ(GetClass("TCat"), nullptr);
}

TEST_F(ClassRegistryTest, PlainRegistrationRefusesADifferentHolderOfTheName) {
  RegisterClass(TDog::StaticClass());
  RegisterClass(TDog::StaticClass());  // the same class again is fine
  RegisterClassAlias(TDog::StaticClass(), "TStone");
  // The name "TStone" is held by TDog's alias, so registering the real TStone is refused.
  EXPECT_THROW(RegisterClass(TStone::StaticClass()), EFilerError);
}

TEST_F(ClassRegistryTest, ObjectRegistrationReplacesADifferentHolderWithItsAliases) {
  RegisterClass(TDog::StaticClass());
  RegisterClassAlias(TDog::StaticClass(), "TStone");
  RegisterClassAlias(TDog::StaticClass(), "TPuppy");
  // Object registration takes the name from TDog and drops TDog together with each of its aliases.
  RegisterObjectClasses({&TStone::StaticClass()});
  EXPECT_EQ(GetClass("TStone"), &TStone::StaticClass());
  EXPECT_EQ(GetClass("TPuppy"), nullptr);
  EXPECT_EQ(GetClass("TDog"), nullptr);
}

}  // namespace
}  // namespace base
