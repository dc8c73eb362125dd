// The 44 option bytes: defaults, toggles and their extra steps.
#include "MiscTestSupport.h"

namespace {

// Toggles and sets single option bytes and checks the stored value together with what follows from
// it: redraw, frame count, idle request, cleared navigating view and item rebuilds. The expected
// results for a toggle come from a table that is walked row by row, while SetOption is checked to
// store and redraw without the extra steps. The options start at their real defaults here, because
// MiscFixture does not zero them as MiscSceneFixture does. The probe adds up what it sees, so it
// is cleared before a measurement.
enum Extra { kNone, kPosing, kShaders, kViews, kTimer };

struct OptionCase {
  int index;
  BYTE byDefault;
  // Posing, shaders and views also ask for idle work; views alone additionally clear the
  // navigating view and fill the primary redraw mask.
  Extra extra;
};

// Written from the option table, one row per byte.
const OptionCase kOptions[] = {
    {0, 1, kNone},  {1, 0, kNone},  {2, 0, kNone},    {3, 0, kNone},   {4, 1, kNone},  {5, 0, kNone},
    {6, 0, kNone},  {7, 0, kNone},  {8, 0, kNone},    {9, 0, kNone},   {10, 0, kNone}, {11, 1, kNone},
    {12, 0, kNone}, {13, 0, kPosing}, {14, 0, kNone}, {15, 0, kNone},  {16, 0, kNone}, {17, 1, kNone},
    {18, 0, kNone}, {19, 0, kNone}, {20, 0, kNone},   {21, 0, kNone},  {22, 0, kNone}, {23, 0, kNone},
    {24, 1, kNone}, {25, 1, kNone}, {26, 1, kNone},   {27, 1, kNone},  {28, 1, kNone}, {29, 0, kShaders},
    {30, 0, kNone}, {31, 0, kNone}, {32, 0, kNone},   {33, 0, kNone},  {34, 0, kTimer}, {35, 1, kViews},
    {36, 1, kNone}, {37, 1, kViews}, {38, 1, kNone},  {39, 1, kNone},  {40, 0, kNone}, {41, 0, kNone},
    {42, 0, kNone}, {43, 1, kNone},
};

class MiscOptions : public MiscFixture {
 protected:
  MiscOptions() {
    // Gives the layout a navigating view, since clearing can only be noticed when one is set.
    views.Navigate();
    probe.Clear();
  }
  NavigatingViewProbe views;
};

}  // namespace

TEST_F(MiscOptions, EveryOptionHasItsDefaultAndTogglesWithItsOwnSteps) {
  // An option added without a row in the table stops the test here, before the loop could pass
  // over it.
  ASSERT_EQ(sizeof kOptions / sizeof kOptions[0], size_t(CMisc::kOptionCount));
  for (const OptionCase& k : kOptions) {
    SCOPED_TRACE(k.index);
    EXPECT_EQ(misc.OptionBytes()[k.index], k.byDefault);
    EXPECT_EQ(CMisc::Option(k.index), k.byDefault != 0);

    // Both toggles of the previous row left frames and redraw bits behind; without this reset the
    // frame count below would not be 1.
    probe.Clear();
    views.Navigate();
    GetViewRedrawMask().Clear();
    misc.ToggleOption(k.index);
    EXPECT_EQ(misc.OptionBytes()[k.index], k.byDefault ? 0 : 1);
    EXPECT_EQ(probe.Redraw(), 7u);
    EXPECT_EQ(probe.Frames(), 1);
    EXPECT_EQ(probe.Reason(), "option");
    EXPECT_EQ(probe.IdleAsked(), k.extra == kPosing || k.extra == kShaders || k.extra == kViews);
    EXPECT_EQ(views.Cleared(), k.extra == kViews ? 1 : 0);
    EXPECT_EQ(GetViewRedrawMask().primary == 0xFFFFFFFFu, k.extra == kViews);

    // Toggling back restores the default, so one row's option does not influence the rows after
    // it.
    misc.ToggleOption(k.index);
    EXPECT_EQ(misc.OptionBytes()[k.index], k.byDefault);
  }
}

TEST_F(MiscOptions, IndicesOutsideTheTableAreRefused) {
  // A copy is needed because OptionBytes points at the live bytes, which would otherwise be
  // compared with themselves.
  BYTE before[CMisc::kOptionCount];
  std::copy_n(misc.OptionBytes(), CMisc::kOptionCount, before);
  // Valid indices run from 0 to 43, so -1 and 44 are the nearest values outside on either side.
  for (int index : {-1, 44, 45, 1 << 30}) {
    misc.ToggleOption(index);
    misc.SetOption(index, 1);
    EXPECT_FALSE(CMisc::Option(index)) << index;
  }
  EXPECT_TRUE(std::equal(before, before + CMisc::kOptionCount, misc.OptionBytes()));
  EXPECT_EQ(probe.Redraw(), 0u);
}

TEST_F(MiscOptions, SetOptionStoresTheValueWithoutExtraSteps) {
  PlainItem* a = Add(1);
  misc.RebuildSceneTree();
  // A selected item gives the shader option something to rebuild, so the zero rebuild count below
  // carries weight.
  scene.SelectOnly(a);
  misc.SetOption(OPT_WINE_COMPATIBILITY_MODE, 1);
  misc.SetOption(OPT_USE_SHADERS, 1);
  misc.SetOption(OPT_GRID, 0);
  EXPECT_TRUE(CMisc::Option(OPT_WINE_COMPATIBILITY_MODE));
  EXPECT_TRUE(CMisc::Option(OPT_USE_SHADERS));
  EXPECT_FALSE(CMisc::Option(OPT_GRID));
  EXPECT_EQ(misc.GetOptionTimer(), UINT_PTR(0));
  EXPECT_EQ(a->rebuilds, 0);
  EXPECT_FALSE(probe.IdleAsked());
  EXPECT_EQ(views.Cleared(), 0);
  EXPECT_EQ(probe.Redraw(), 7u);
  // Frames are counted per call, three here, whereas the redraw bits merely combine and stay at 7.
  EXPECT_EQ(probe.Frames(), 3);
}

TEST_F(MiscOptions, ShadersRebuildTheSelectionAndItsGroupMembersOnly) {
  PlainItem* group = Add(1);
  PlainItem* member = Add(2, 1);
  PlainItem* other = Add(3);
  misc.RebuildSceneTree();
  scene.SelectOnly(group);
  misc.ToggleOption(OPT_USE_SHADERS);
  EXPECT_EQ(group->fullRebuilds, 1);
  EXPECT_EQ(member->fullRebuilds, 1);
  // Looks at the count of any rebuild, so even a partial one of the unselected item would fail.
  EXPECT_EQ(other->rebuilds, 0);
}

TEST_F(MiscOptions, PosingEndsASubSelectionEditThenRebuildsSkinnedItems) {
  PlainItem* edited = Add(1);
  PlainItem* skinned = Add(2);
  PlainItem* plain = Add(3);
  // This bit marks the item as skinned, which is what sets it apart from the plain one when posing
  // changes.
  skinned->properties.flags |= 0x10;
  misc.RebuildSceneTree();
  edited->subSelection = true;
  scene.SelectOnly(edited);
  misc.ToggleOption(OPT_POSING);
  EXPECT_TRUE(CMisc::Option(OPT_POSING));
  EXPECT_FALSE(scene.HasSelection());  // the edit was closed
  EXPECT_EQ(skinned->fullRebuilds, 1);
  EXPECT_EQ(plain->rebuilds, 0);
  EXPECT_EQ(edited->rebuilds, 0);

  // Without a sub-selection the selection stays.
  edited->subSelection = false;
  scene.SelectOnly(edited);
  misc.ToggleOption(OPT_POSING);
  EXPECT_EQ(scene.GetSelectedItem(), edited);
  // The second toggle switches posing off again, and that direction rebuilds the skinned item too,
  // making two.
  EXPECT_EQ(skinned->fullRebuilds, 2);
}

TEST_F(MiscOptions, OnlyTheFirstObjectIsPublished) {
  BYTE* bytes = CMisc::Options();
  ASSERT_NE(bytes, nullptr);
  {
    // A second object is not published: readers keep the first one's bytes.
    CMisc second;
    EXPECT_EQ(GetMisc(), &misc);
    EXPECT_EQ(CMisc::Options(), bytes);
  }
  // Read after the second object is gone, so its destructor must not have withdrawn the first
  // one's bytes.
  EXPECT_TRUE(AppService::MiscOption(OPT_GRID));  // the thin direct call reads the same bytes
  misc.SetOption(OPT_GRID, 0);
  EXPECT_FALSE(AppService::MiscOption(OPT_GRID));
}
