/*
 * Checks the ordered set of selected items: adding, toggling, removing and taking from the front,
 * and how a line or a message fans out to the items in that order. The items write what they
 * receive to a log as id>command|argument, so comparing the log shows both the order and the
 * content of the calls.
 */
#include <gtest/gtest.h>

#include "AppTestSupport.h"
#include "app/CSelection.h"

namespace {
std::vector<CEditItem*> Order(const CSelection& s) { return {s.Items().begin(), s.Items().end()}; }
}  // namespace

TEST(Selection, AddMovesToTheEnd) {
  TestItem a(1), b(2);
  CSelection s;
  EXPECT_EQ(s.Add(&a), 1);
  EXPECT_EQ(s.Add(&b), 2);
  // The count stays 2 because a is already held; it only moves behind b.
  EXPECT_EQ(s.Add(&a), 2);
  EXPECT_EQ(Order(s), (std::vector<CEditItem*>{&b, &a}));
  EXPECT_EQ(s.Back(), &a);
  EXPECT_EQ(s.Add(nullptr), 0);
  EXPECT_EQ(s.GetCount(), 2);
}

TEST(Selection, ToggleRemovePopFront) {
  TestItem a(1), b(2);
  CSelection s;
  EXPECT_EQ(s.PopFront(), nullptr);
  EXPECT_TRUE(s.IsEmpty());
  s.Toggle(&a);
  EXPECT_TRUE(s.Contains(&a));
  s.Toggle(&a);
  EXPECT_FALSE(s.Contains(&a));
  s.Add(&a);
  s.Add(&b);
  s.Remove(&b);
  // The second removal finds nothing and must leave the list as it is.
  s.Remove(&b);
  EXPECT_EQ(Order(s), std::vector<CEditItem*>{&a});
  s.Add(&b);
  EXPECT_EQ(s.PopFront(), &a);
  EXPECT_EQ(Order(s), std::vector<CEditItem*>{&b});
  s.Clear();
  EXPECT_EQ(s.Back(), nullptr);
}

TEST(Selection, LinesReachEverySelectedItemInOrder) {
  std::vector<std::string> log;
  TestItem a(1, &log), b(2, &log), c(3, &log);
  CSelection s;
  s.Add(&c);
  s.Add(&a);
  s.Add(&b);
  s.Dispatch("SetTMF:0,1");
  EXPECT_EQ(log, (std::vector<std::string>{"3>SetTMF|0,1", "1>SetTMF|0,1", "2>SetTMF|0,1"}));
  EXPECT_EQ(s.GetName(), "INVALID");
}

TEST(Selection, HandlerThatDeselectsDoesNotBreakTheFanOut) {
  CSelection s;
  class Deselecting : public TestItem {
   public:
    Deselecting(CSelection* sel, std::vector<std::string>* log) : TestItem(9, log), m_sel(sel) {}
    int OnMessage(const std::string& c, const std::string& a) override {
      // Empties the list while the fan-out is still running; second must get its message all the
      // same, so the sender cannot walk the live list.
      m_sel->Clear();
      return TestItem::OnMessage(c, a);
    }

   private:
    CSelection* m_sel;
  };
  std::vector<std::string> log;
  Deselecting first(&s, &log);
  TestItem second(2, &log);
  s.Add(&first);
  s.Add(&second);
  s.OnMessage("X", "1");
  EXPECT_EQ(log, (std::vector<std::string>{"9>X|1", "2>X|1"}));
}

TEST(Selection, FreePointerVectorEmptiesTheArray) {
  // The null entry between two raw blocks must be passed over.
  std::vector<void*> v = {::operator new(16), nullptr, ::operator new(8)};
  FreePointerVector(v);
  EXPECT_TRUE(v.empty());
}
