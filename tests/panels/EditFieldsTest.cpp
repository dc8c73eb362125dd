/*
 * Checks how edit fields turn numbers and strings into text and back, and when a field starts or
 * drops a text entry. The free format and parse functions are tested first, on tables of texts and
 * under a decimal-comma locale. The fields are then driven through SetText and GetText against an
 * in-memory control that counts its writes, so refused text shows up as an unchanged count. The
 * last cases use a real editor's values, and composite rows built with no registry.
 */
#include "panels/EditControls.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <string>

#include "PanelTestSupport.h"
#include "panels/CommandHandlers.h"
#include "platform/win32/Keys.h"
#include "render/CEditor.h"

namespace {

// The bool selects the direction: true copies the member out to the caller, false stores the
// caller's value and adds one to sets. All three value types share that one counter.
class ValueControl : public AppControl {
 public:
  void FloatValue(float& v, bool get) override {
    if (get) v = f;
    else f = v, ++sets;
  }
  void IntValue(int32_t& v, bool get) override {
    if (get) v = i;
    else i = v, ++sets;
  }
  void StringValue(std::string& v, bool get) override {
    if (get) v = s;
    else s = v, ++sets;
  }
  bool IsEnabled() override { return enabled; }
  float f = 0;
  int32_t i = 0;
  std::string s;
  int sets = 0;
  bool enabled = true;
};

// Numbers in fields keep a decimal point whatever the user's locale says.
class DecimalCommaLocale : public ::testing::Test {
 protected:
  // The locale goes by either spelling depending on the system, so the first one accepted is used.
  // A failed assertion here keeps the test body from running.
  void SetUp() override {
    const char* names[] = {"de_DE.UTF-8", "de_DE.utf8"};
    for (const char* n : names)
      if (std::setlocale(LC_ALL, n)) {
        active = true;
        break;
      }
    ASSERT_TRUE(active) << "the de_DE.UTF-8 locale is not installed (scripts/packages.txt: locales)";
    char buffer[16];
    // Proves that printf really writes a comma now; otherwise the test could pass without
    // exercising the locale.
    std::snprintf(buffer, sizeof buffer, "%.1f", 1.5);
    ASSERT_STREQ(buffer, "1,5") << "the locale does not use a decimal comma";
  }
  // setlocale acts on the whole process, so a locale left behind would change number formatting in
  // later tests.
  void TearDown() override { std::setlocale(LC_ALL, "C"); }
  bool active = false;
};

TEST_F(DecimalCommaLocale, FieldsWriteAndReadAPoint) {
  EXPECT_EQ(FormatFieldFloat(0.1f), "0.1");
  EXPECT_EQ(FormatFieldFloat(2.5f), "2.5");
  EXPECT_EQ(ParseFieldFloat("2.5").value(), 2.5f);
  // A comma ends the number as it would in the C locale.
  EXPECT_EQ(ParseFieldFloat("2,5").value(), 2.0f);
  ValueControl control;
  CSNumberEditControl field;
  field.SetControl(&control);
  field.SetText("-12.75");
  EXPECT_EQ(control.f, -12.75f);
  EXPECT_EQ(field.GetText(), "-12.75");
}

// %g keeps six significant digits: 123456 prints whole, while 1234567 becomes 1.23457e+06.
TEST(FieldNumbers, FormatAsPercentG) {
  const struct {
    float value;
    const char* text;
  } cases[] = {{0.1f, "0.1"}, {2.0f, "2"}, {0.00001f, "1e-05"}, {-3.5f, "-3.5"}, {123456.0f, "123456"},
               {1234567.0f, "1.23457e+06"}, {0.0f, "0"}};
  for (const auto& c : cases) EXPECT_EQ(FormatFieldFloat(c.value), c.text) << c.value;
  EXPECT_EQ(FormatFieldInt(-3), "-3");
}

// Parsing stops at the first character that doesn't fit, so "0x10" gives 0. Overflow clamps to the
// largest finite float, and underflow gives 0.
TEST(FieldNumbers, ReadTheNumberAtTheStart) {
  const struct {
    const char* text;
    std::optional<float> value;
  } cases[] = {
      {"12abc", 12.0f},    {"  7.5", 7.5f},       {"-0.25", -0.25f},  {"+3", 3.0f},         {".5", 0.5f},
      {"1e3", 1000.0f},    {"abc", std::nullopt}, {"", std::nullopt}, {"   ", std::nullopt}, {"-", std::nullopt},
      {"nan", std::nullopt}, {"inf", std::nullopt}, {"-infinity", std::nullopt}, {"0x10", 0.0f},
      {"1e999", 3.40282347e38f}, {"-1e999", -3.40282347e38f}, {"1e-999", 0.0f}, {"1e39", 3.40282347e38f},
  };
  for (const auto& c : cases) {
    const std::optional<float> got = ParseFieldFloat(c.text);
    EXPECT_EQ(got.has_value(), c.value.has_value()) << c.text;
    if (got && c.value) {
      EXPECT_EQ(*got, *c.value) << c.text;
      EXPECT_TRUE(std::isfinite(*got)) << c.text;
    }
  }
  // Sixty-five ones are about 1.1e64, which would clamp like 1e39 if size alone mattered; the text
  // is refused for its length.
  EXPECT_FALSE(ParseFieldFloat(std::string(65, '1')).has_value());
}

TEST(FieldNumbers, IntegersTruncateAndClamp) {
  const struct {
    const char* text;
    std::optional<int32_t> value;
  } cases[] = {{"-3", -3}, {"3.9", 3}, {"42xyz", 42}, {"99999999999999", INT32_MAX}, {"-99999999999999", INT32_MIN},
               {"x1", std::nullopt}, {"", std::nullopt}, {"+8", 8}};
  for (const auto& c : cases) EXPECT_EQ(ParseFieldInt(c.text), c.value) << c.text;
}

TEST(EditFields, BadTextLeavesTheValueAlone) {
  ValueControl control;
  control.f = 4.0f;
  control.i = 9;
  CSNumberEditControl number;
  number.SetControl(&control);
  CSIntegerEditControl integer;
  integer.SetControl(&control);
  for (const char* bad : {"", "abc", "nan", "inf"}) {
    number.SetText(bad);
    integer.SetText(bad);
  }
  number.SetText(std::string(200, '9'));
  EXPECT_EQ(control.sets, 0);
  EXPECT_EQ(control.f, 4.0f);
  EXPECT_EQ(control.i, 9);
  integer.SetText("-3");
  EXPECT_EQ(control.i, -3);
  EXPECT_EQ(integer.GetText(), "-3");
  // The text read back is formatted from the stored value, not kept as typed.
  number.SetText("0.00001");
  EXPECT_EQ(number.GetText(), "1e-05");
}

TEST(EditFields, StringFieldRefusesOverlongText) {
  ValueControl control;
  CSStringEditControl field;
  field.SetControl(&control);
  field.SetText("Lathe 2");
  EXPECT_EQ(control.s, "Lathe 2");
  // One character over the limit refuses the whole text; it isn't cut to fit.
  field.SetText(std::string(CSStringEditControl::kMaxLength + 1, 'x'));
  EXPECT_EQ(control.s, "Lathe 2");
  EXPECT_EQ(field.GetText(), "Lathe 2");
}

TEST(EditFields, ClickStartsTheTextEntryUnlessDisabled) {
  CModalMgr modal;
  ValueControl control;
  control.f = 0.5f;
  CSNumberEditControl field;
  field.SetControl(&control);
  field.rect = {0, 0, 40, 16};
  control.enabled = false;
  // Pressing and releasing at the same point makes the drag a plain click.
  paneltest::LeftDrag(field, {{3, 3}, {3, 3}});
  EXPECT_EQ(modal.GetOwner(), nullptr);
  control.enabled = true;
  paneltest::LeftDrag(field, {{3, 3}, {3, 3}});
  ASSERT_EQ(modal.GetOwner(), static_cast<IModalTextOwner*>(&field));
  EXPECT_EQ(modal.GetText(), "0.5");
  // A field that goes while it is edited ends the entry, unanswered.
  {
    // The inner scope destroys the field while it owns the entry; the owner must be cleared, or
    // the modal would keep a dangling pointer.
    CSNumberEditControl passing;
    passing.SetControl(&control);
    passing.rect = {0, 0, 40, 16};
    paneltest::LeftDrag(passing, {{3, 3}, {3, 3}});
    ASSERT_EQ(modal.GetOwner(), static_cast<IModalTextOwner*>(&passing));
  }
  EXPECT_EQ(modal.GetOwner(), nullptr);
  EXPECT_FALSE(modal.OnKeyDown(VK_RETURN));
  EXPECT_EQ(control.sets, 0);
}

TEST(EditFields, TransformValuesGoThroughTheEditorValues) {
  CEditor editor;
  FloatCtrl x(0);
  CSNumberEditControl field;
  field.SetControl(&x);
  field.SetText("1.25");
  EXPECT_EQ(editor.translation[0], 1.25f);
  EXPECT_EQ(field.GetText(), "1.25");
}

}  // namespace

namespace {
TEST(CompositeRows, UnregisteredIdsAreLeftOut) {
  // No registry: every id is unknown.
  testing::internal::CaptureStderr();
  TranslationControl move;
  RotationControl turn;
  ActionControl action;
  testing::internal::GetCapturedStderr();
  // Asserted, because the next line dereferences the first child.
  ASSERT_EQ(move.GetChildCount(), 1);
  EXPECT_EQ(move.GetChild(0)->GetChildCount(), 0);
  EXPECT_EQ(turn.GetChildCount(), 1);
  EXPECT_EQ(action.GetChildCount(), 0);
  // Has no expectation after it: laying out a row without children just has to return normally.
  move.Layout({100, 100});
}
}  // namespace
