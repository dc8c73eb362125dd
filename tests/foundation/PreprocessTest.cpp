#include "foundation/Preprocess.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

// A generator whose change test runs its step and reports what it is told.
class TableGenerator : public Preprocess {
 public:
  TableGenerator(bool changes) : Preprocess("Table.h", "Table.csv"), m_changes(changes) {}
  void GenerateStep() override { ++steps; }
  bool HasNewOutput() override {
    GenerateStep();
    return m_changes;
  }
  int steps = 0;

 private:
  bool m_changes;
};

class BaseOnly : public Preprocess {
 public:
  BaseOnly() : Preprocess("Out.h", "Src.txt") {}
  void GenerateStep() override {}
};

// Message boxes print to standard error when nobody can answer them.
std::string GenerateAndCaptureBox(Preprocess& p) {
  setenv("VORLA_NONINTERACTIVE", "1", 1);
  ::testing::internal::CaptureStderr();
  p.Generate();
  return ::testing::internal::GetCapturedStderr();
}

TEST(Preprocess, NewOutputAsksForRebuildNamingTheSource) {
  TableGenerator gen(true);
  EXPECT_NE(GenerateAndCaptureBox(gen).find("Rebuild with New Table.csv"), std::string::npos);
  EXPECT_EQ(gen.steps, 1);
}

TEST(Preprocess, NoChangeShowsNothing) {
  TableGenerator gen(false);
  EXPECT_EQ(GenerateAndCaptureBox(gen).find("Rebuild"), std::string::npos);
  BaseOnly base;
  EXPECT_FALSE(base.HasNewOutput());
  EXPECT_EQ(GenerateAndCaptureBox(base).find("Rebuild"), std::string::npos);
  EXPECT_STREQ(base.SourceName(), "Src.txt");
}

}  // namespace
