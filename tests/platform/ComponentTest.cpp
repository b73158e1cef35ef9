/*
 * Checks how components own one another: an owner deletes what it still holds, a component deleted
 * early drops out of its owner's list, and a name lookup then passes over it. The first test reads
 * the order of deletions from a log that TLogged objects write to as they are destroyed.
 */
#include "platform/Component.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Notes its own deletion in a shared log.
class TLogged : public TComponent {
 public:
  TLogged(TComponent* AOwner, String strName, std::vector<String>* pLog)
      : TComponent(AOwner), pLog_(pLog) {
    Name = std::move(strName);
  }
  ~TLogged() override { pLog_->push_back(Name); }

 private:
  // Not owned; it must outlive the component, whose destructor still writes to it.
  std::vector<String>* pLog_;
};

TEST(Component, OwnerDeletesItsComponentsLastCreatedFirst) {
  std::vector<String> deleted;
  auto* pOwner = new TLogged(nullptr, "Owner", &deleted);
  new TLogged(pOwner, "First", &deleted);
  auto* pSecond = new TLogged(pOwner, "Second", &deleted);
  // Owned by Second, so it goes while Second is being deleted, ahead of First.
  new TLogged(pSecond, "Grandchild", &deleted);
  new TLogged(pOwner, "Third", &deleted);
  ASSERT_EQ(pOwner->ComponentCount(), 3);
  EXPECT_EQ(pOwner->Components(1), pSecond);
  EXPECT_EQ(pOwner->Components(3), nullptr);
  EXPECT_EQ(pOwner->Components(-1), nullptr);
  EXPECT_EQ(pSecond->Owner(), pOwner);
  delete pOwner;
  // Each derived destructor runs before its own components go.
  EXPECT_EQ(deleted, (std::vector<String>{"Owner", "Third", "Second", "Grandchild", "First"}));
}

TEST(Component, DeletedComponentLeavesItsOwner) {
  // Declared before the owner so that it is destroyed after it: Other is logged only when the
  // owner goes.
  std::vector<String> deleted;
  TComponent owner(nullptr);
  auto* pChild = new TLogged(&owner, "Child", &deleted);
  new TLogged(&owner, "Other", &deleted);
  delete pChild;
  ASSERT_EQ(owner.ComponentCount(), 1);
  EXPECT_EQ(owner.Components(0)->Name, "Other");
}

TEST(Component, FindsByNameIgnoringLetterCase) {
  std::vector<String> deleted;
  TComponent owner(nullptr);
  auto* pTimer = new TLogged(&owner, "UpdateTimer", &deleted);
  // Differs from the first only in letter case; the earlier one wins until it is deleted.
  auto* pTwin = new TLogged(&owner, "updatetimer", &deleted);
  new TLogged(&owner, "", &deleted);
  EXPECT_EQ(owner.FindComponent("UpdateTimer"), pTimer);
  EXPECT_EQ(owner.FindComponent("UPDATETIMER"), pTimer);
  EXPECT_EQ(owner.FindComponent("Update"), nullptr);
  EXPECT_EQ(owner.FindComponent(""), nullptr);
  delete pTimer;
  EXPECT_EQ(owner.FindComponent("UpdateTimer"), pTwin);
}

}  // namespace
