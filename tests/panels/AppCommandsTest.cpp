/*
 * Checks the command registry from registration to effect: controls are stored under an
 * identifier, found by it or by a shortcut key, and executed, which sends text messages to
 * listeners and selected items. The fixture puts recorders on the message router under five names,
 * and the test items write to the same log, so one comparison proves both the content and the
 * order of what was sent. Key tests feed SDL events through the input translation first, because
 * modifiers are read from that key state. The key state and the current registry pointer are
 * shared by the whole process, so tests reset or scope them.
 */
#include "panels/AppCommands.h"

#include <gtest/gtest.h>

#include <set>

#include "tests/app/FrameProbe.h"
#include <SDL2/SDL.h>

#include "platform/win32/InputMessages.h"
#include "app/CSMessageListener.h"
#include "app/CSMessageRouter.h"
#include "app/CScene.h"
#include "exchange/CMisc.h"
#include "panels/BuiltinCommands.h"
#include "panels/CommandHandlers.h"
#include "platform/win32/Keys.h"
#include "tests/app/PlainTestItem.h"
#include "tests/panels/PanelTestSupport.h"

namespace {

using paneltest::Recorder;

// A selectable item of no mesh kind.
class SceneItem : public PlainTestItem {
 public:
  // The log belongs to the test and has to outlive the item, which keeps just the pointer.
  explicit SceneItem(std::vector<std::string>* log) : m_log(log) {}
  // The copy carries the same log pointer, so messages to a clone appear in the same list.
  CEditItem* Clone() override { return new SceneItem(*this); }
  int OnMessage(const std::string& command, const std::string& argument) override {
    // The "item:" prefix sets these lines apart from those of the recorders, which start with the
    // listener's name.
    m_log->push_back("item:" + command + ":" + argument);
    return 0;
  }
  std::vector<std::string>* m_log;
  void Rebuild(CEditItem*, bool) override {}
};

// Holds or lets go of a key as the window sees it: the key's event taken
// from SDL's queue and translated, as the main window handles each event.
void PressKey(SDL_Scancode code, bool down) {
  SDL_Event e{};
  e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.key.keysym.scancode = code;
  // SDL copies the event into its queue. Pushing alone does not change the key state used by the
  // commands; the loop below does that as it translates what is pending, including any older
  // events.
  SDL_PushEvent(&e);
  SDL_Event taken{};
  while (SDL_PollEvent(&taken)) TranslateInputEvent(taken);
}

// Counts how often it ran.
class CountingControl : public AppControl {
 public:
  // The counter belongs to the test, so it can still be read after the control has been destroyed.
  explicit CountingControl(int* runs) : m_runs(runs) {}
  ~CountingControl() override { ++destroyed; }
  void Execute() override { ++*m_runs; }
  // Shared by all instances and never reset by the class, so a test that compares it sets it to
  // zero first.
  static inline int destroyed = 0;

 private:
  int* m_runs;
};

class CommandsFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"Misc", "Scene", "UndoManager", "PaintBox", "GUIManager"}) {
      listeners.push_back(std::make_unique<Recorder>(name, &log));
      // The router receives a raw pointer while the vector owns the recorder. Growing the vector
      // moves the owning pointers, not the recorders, so addresses handed out earlier stay valid.
      router.AddListener(name, listeners.back().get());
    }
    probe.Clear();
    // PressKey needs SDL's event queue. A failed assertion in SetUp keeps the test body from
    // running.
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS), 0) << SDL_GetError();
    TrackAsyncKeyState();
    // A Ctrl key still marked as held from an earlier test would change which shortcuts match, so
    // the state is cleared here and again in TearDown.
    ResetAsyncKeyState();
  }
  void TearDown() override {

    ResetAsyncKeyState();
  }

  CSMessageRouter router;
  std::vector<std::unique_ptr<Recorder>> listeners;
  // Recorders and items append to this one list, which makes the order between an undo record and
  // the action after it visible.
  std::vector<std::string> log;
  FrameProbe probe;
  // Constructing the registry also makes it the one that GetAppCommands returns.
  AppCommands commands;
};

TEST(BuiltinTable, HasTheTypedAndPlainIdsOnceEach) {
  const std::vector<std::string> typed = BuiltinTypedIds();
  const std::vector<std::string> plain = BuiltinPlainIds();
  EXPECT_EQ(typed.size(), 325u);
  EXPECT_EQ(plain.size(), 84u);
  std::set<std::string> all(typed.begin(), typed.end());
  all.insert(plain.begin(), plain.end());
  // A set drops duplicates, so equal sizes prove that no identifier repeats within a list or
  // between the two: 325 + 84 = 409.
  EXPECT_EQ(all.size(), typed.size() + plain.size()) << "an identifier repeats";

  AppCommands commands;
  commands.RegisterBuiltinCommands();
  // Besides the table, one "PARAM_" control per parameter name of the actions.
  size_t params = 0;
  // Searching backwards from position 0 can match only at the start, so this tests for the prefix.
  for (const auto& [id, control] : commands.Controls())
    if (id.rfind("PARAM_", 0) == 0) ++params;
  EXPECT_EQ(params, 34u);
  // The same 409 must remain once the parameter controls are taken off, so each table row ended up
  // as its own control.
  EXPECT_EQ(commands.Controls().size() - params, 409u);
  // The map key and the control's own id are stored separately and have to agree.
  for (const auto& [id, control] : commands.Controls()) EXPECT_EQ(control->id, id);
}

TEST(BuiltinTable, RowsCarryTheirConstants) {
  AppCommands commands;
  commands.RegisterBuiltinCommands();
  // The cast gives null when the row was built with a different control class, so it checks the
  // class as well as giving access to the constant.
  auto* fog = dynamic_cast<CCmdProperty*>(commands.Find("FOG"));
  ASSERT_NE(fog, nullptr);
  EXPECT_EQ(fog->commandId, 32957);
  auto* mirror = dynamic_cast<CCmdOption*>(commands.Find("MIRROR_SCULPT_BRUSHES"));
  ASSERT_NE(mirror, nullptr);
  EXPECT_EQ(mirror->option, 18);
  const struct {
    const char* id;
    int mode;
  } layouts[] = {{"SINGLE_VIEW", 0}, {"TWO_VIEWS_VERTICAL", 1}, {"THREE_VIEWS_VERTICAL", 2}, {"FOUR_VIEWS", 3}};
  for (const auto& l : layouts) {
    auto* c = dynamic_cast<CViewModeHandler*>(commands.Find(l.id));
    ASSERT_NE(c, nullptr) << l.id;
    EXPECT_EQ(c->mode, l.mode) << l.id;
  }
  EXPECT_EQ(commands.Find("UNDO")->preExecute, nullptr);
  // Copying changes nothing that an undo could give back.
  EXPECT_EQ(commands.Find("COPY")->preExecute, nullptr);
  // These act on a whole group, so their undo step is the group one and not the selection one that
  // a control has by default.
  for (const char* id : {"VOXEL_MERGE_GROUP", "VOXEL_INTERSECT_GROUP", "VOXEL_SUBTRACT_CHILDREN"})
    EXPECT_EQ(commands.Find(id)->preExecute, &SaveGroupEditUndo) << id;
  // The "Misc" edit commands record their own undo state, once.
  for (const char* id : {"CUT", "PASTE", "DUPLICATE", "JOIN", "WELD_TO_PARENT", "CUT_FROM_PARENT", "EXTRACT_BOUNDARY",
                         "VOXEL_MERGE_ALL", "MIRROR_X", "ALIGN_Y", "GROUP", "REDUCE_50", "EXPLODE"})
    EXPECT_EQ(commands.Find(id)->preExecute, nullptr) << id;
  EXPECT_EQ(commands.Find("EVP_MAP_DETAIL")->GetIndex(), 20);
  EXPECT_EQ(commands.Find("ACI_PAINT_COLOUR")->GetIndex(), 4);
  // The prefix does not tell the class: OBJ_SMOOTH is a curve message and MESH_SMOOTH an object
  // message.
  EXPECT_NE(dynamic_cast<CCurveMsg*>(commands.Find("OBJ_SMOOTH")), nullptr);
  EXPECT_NE(dynamic_cast<CObjMsg*>(commands.Find("MESH_SMOOTH")), nullptr);
}

// Lookup neither folds case nor trims, so a trailing blank or tab is enough to miss. A null text
// finds nothing.
TEST_F(CommandsFixture, FindIsExact) {
  commands.RegisterPlain("NEW");
  EXPECT_NE(commands.Find("NEW"), nullptr);
  EXPECT_EQ(commands.Find("new"), nullptr);
  EXPECT_EQ(commands.Find("NEW "), nullptr);
  EXPECT_EQ(commands.Find("NEW\t"), nullptr);
  EXPECT_TRUE(commands.Contains("NEW"));
  EXPECT_EQ(commands.FindControlByText(nullptr), nullptr);
}

// RegisterPlain clears the undo step: a bare AppControl starts with SaveSelectionUndo, whereas the
// registered plain one has none.
TEST_F(CommandsFixture, PlainControlHasTheBaseAnswers) {
  AppControl* c = commands.RegisterPlain("X");
  EXPECT_TRUE(c->IsEnabled());
  EXPECT_EQ(c->GetIndex(), -1);
  EXPECT_EQ(c->AsMenu(), nullptr);
  EXPECT_EQ(c->AsChoice(), nullptr);
  EXPECT_EQ(c->preExecute, nullptr);
  EXPECT_EQ(AppControl().preExecute, &SaveSelectionUndo);
}

// The registry owns what it is given. A replaced control can no longer be found by its identifier
// but is kept until the registry is destroyed, because a menu may still point to it.
TEST_F(CommandsFixture, RegisteringAgainKeepsTheOldControlAliveUntilTheRegistryGoes) {
  CountingControl::destroyed = 0;
  int firstRuns = 0, secondRuns = 0;
  {
    AppCommands local;
    auto* first = new CountingControl(&firstRuns);
    local.Register("A", first, nullptr);
    local.Register("A", new CountingControl(&secondRuns), nullptr);
    EXPECT_NE(local.Find("A"), first);
    first->Execute();  // still usable where a menu holds it
    EXPECT_EQ(firstRuns, 1);
    EXPECT_EQ(CountingControl::destroyed, 0);
    // The control must not also be put among the replaced ones, or it would be deleted twice. The
    // count of 2 after the scope confirms one destruction per control.
    local.Register("A", local.Find("A"), nullptr);  // the same control again is not released
  }
  EXPECT_EQ(CountingControl::destroyed, 2);
}

// The pointer is set by the constructor and cleared by the destructor, so code running after the
// registry has gone gets null and not a dangling address.
TEST(Registry, PointerFollowsTheRegistry) {
  {
    AppCommands commands;
    EXPECT_EQ(GetAppCommands(), &commands);
  }
  EXPECT_EQ(GetAppCommands(), nullptr);
}

// A case with key 0 and no modifiers is a text that SetShortcut does not understand.
struct ShortcutCase {
  const char* text;
  int32_t key;
  uint8_t ctrl, shift;
};

class ShortcutText : public ::testing::TestWithParam<ShortcutCase> {};

TEST_P(ShortcutText, SetsKeyAndModifiers) {
  const ShortcutCase& c = GetParam();
  AppControl control;
  SetShortcut(control, c.text);
  // The text is stored even when it cannot be parsed: "Alt+F4" stays readable but binds no key.
  EXPECT_EQ(control.shortcutText, c.text);
  EXPECT_EQ(control.shortcutKey, c.key);
  EXPECT_EQ(control.shortcutCtrl, c.ctrl);
  EXPECT_EQ(control.shortcutShift, c.shift);
}

// Function keys count up from 111, so F10 is 121. The full stop has character code 46, which as a
// virtual key is Delete, hence the separate mapping. Names are case sensitive and Ctrl must come
// before Shift, so "Shift+Ctrl+S" binds nothing. Cases are named by index because test names
// cannot hold characters such as "+".
INSTANTIATE_TEST_SUITE_P(
    Table, ShortcutText,
    ::testing::Values(ShortcutCase{"F1", 112, 0, 0}, ShortcutCase{"F9", 120, 0, 0}, ShortcutCase{"F10", 121, 0, 0},
                      ShortcutCase{"F12", 123, 0, 0}, ShortcutCase{"F13", 124, 0, 0},
                      ShortcutCase{"\\", VK_OEM_5, 0, 0}, ShortcutCase{"A", 'A', 0, 0}, ShortcutCase{"7", '7', 0, 0},
                      // Punctuation binds its own key, not the virtual key of the same code.
                      ShortcutCase{".", VK_OEM_PERIOD, 0, 0}, ShortcutCase{",", VK_OEM_COMMA, 0, 0},
                      ShortcutCase{"[", VK_OEM_4, 0, 0}, ShortcutCase{"Ctrl+.", VK_OEM_PERIOD, 1, 0},
                      ShortcutCase{"TAB", VK_TAB, 0, 0}, ShortcutCase{"SPACE", 32, 0, 0},
                      ShortcutCase{"PageUp", 33, 0, 0}, ShortcutCase{"PageDown", 34, 0, 0},
                      ShortcutCase{"Delete", VK_DELETE, 0, 0}, ShortcutCase{"Ctrl+Z", 'Z', 1, 0},
                      ShortcutCase{"Ctrl-Z", 'Z', 1, 0}, ShortcutCase{"Shift+A", 'A', 0, 1},
                      ShortcutCase{"Ctrl+Shift+S", 'S', 1, 1}, ShortcutCase{"Shift+Ctrl+S", 0, 0, 0},
                      ShortcutCase{"Alt+F4", 0, 0, 0}, ShortcutCase{"tab", 0, 0, 0}, ShortcutCase{"Space", 0, 0, 0},
                      ShortcutCase{"ctrl+Z", 0, 0, 0}, ShortcutCase{"a", 0, 0, 0}),
    [](const ::testing::TestParamInfo<ShortcutCase>& info) { return "Case" + std::to_string(info.index); });

TEST(Shortcut, TooltipShowsTheShortcutAsWritten) {
  AppControl c;
  c.name = "Open";
  SetShortcut(c, "Ctrl+O");
  EXPECT_EQ(c.GetTooltipText(), "Open   [ Ctrl+O ]");
  c.id = "OPEN";
  // Without a name the tooltip falls back to the identifier.
  c.name.clear();
  EXPECT_EQ(c.GetTooltipText(), "OPEN   [ Ctrl+O ]");
}

TEST_F(CommandsFixture, HandleKeyHonoursModifiersAndIdentifierOrder) {
  int plain = 0, ctrl = 0, later = 0, none = 0;
  auto add = [&](const char* id, int* runs, const char* shortcut) {
    auto* c = new CountingControl(runs);
    commands.Register(id, c, nullptr);
    // The shortcut is set after registration and still works, so HandleKey has to read it from the
    // control when the key arrives.
    if (shortcut) SetShortcut(*c, shortcut);
  };
  add("NOKEY", &none, nullptr);
  add("F5B", &later, "F5");
  add("F5", &plain, "F5");  // a prefix sorts first
  add("SAVE", &ctrl, "Ctrl+S");

  // 116 is F5. Both "F5B" and "F5" carry it, and "F5" wins although it was registered second,
  // since the search goes in identifier order and stops at the first match.
  EXPECT_TRUE(commands.HandleKey(116));
  EXPECT_EQ(plain, 1);
  EXPECT_EQ(later, 0);
  // A handled key asks for one new frame, so the effect becomes visible.
  EXPECT_EQ(probe.Frames(), 1);
  EXPECT_EQ(probe.Reason(), "OnKeyUp");

  EXPECT_FALSE(commands.HandleKey('S')) << "Ctrl is up";
  PressKey(SDL_SCANCODE_LCTRL, true);
  EXPECT_TRUE(commands.HasShortcut('S'));
  EXPECT_TRUE(commands.HandleKey('S'));
  EXPECT_EQ(ctrl, 1);
  // Modifiers must match exactly: a held Ctrl keeps a plain F5 from running, just as a missing one
  // kept Ctrl+S from running.
  EXPECT_FALSE(commands.HandleKey(116)) << "Ctrl is held";
  PressKey(SDL_SCANCODE_LCTRL, false);

  probe.Clear();
  // The control without a shortcut also has key 0, so a plain comparison would run it.
  EXPECT_FALSE(commands.HandleKey(0)) << "key 0 means no shortcut";
  EXPECT_FALSE(commands.HasShortcut(0));
  EXPECT_EQ(none, 0);
  // This is F11, which no control here uses; a key without a match asks for no frame.
  EXPECT_FALSE(commands.HandleKey(VK_F1 + 10));
  EXPECT_EQ(probe.Frames(), 0);
}

TEST_F(CommandsFixture, MessageCommandsSendTheirLinesAfterTheUndoRecord) {
  commands.RegisterBuiltinCommands();
  CScene scene;
  auto* item = new SceneItem(&log);
  scene.AppendItem(item);
  scene.AddToSelection(item);
  // The name is set because the undo record carries it as its label, seen as the last part of the
  // second line.
  commands.Find("RELAX")->name = "Relax";
  commands.Find("RELAX")->Execute();
  // The conversion request goes out first, then the undo record, then the change itself. An undo
  // record made after the change would store the altered state.
  EXPECT_EQ(log, (std::vector<std::string>{"Misc:Dyna:Convert", "UndoManager:SaveSelectionOnChange:Relax",
                                           "item:Smooth:Relax"}));
  log.clear();
  commands.Find("VOXEL_MERGE_GROUP")->Execute();
  EXPECT_EQ(log, (std::vector<std::string>{"UndoManager:SaveGroupEditOnChange:", "item:Mesh:SMerge"}));
  log.clear();
  // The join records its own undo state.
  commands.Find("JOIN")->Execute();
  EXPECT_EQ(log, (std::vector<std::string>{"Misc:Mesh:Join"}));
  log.clear();
  commands.Find("UNDO")->Execute();
  EXPECT_EQ(log, (std::vector<std::string>{"Misc:Edit:Undo"}));
  log.clear();
  commands.Find("ACI_BACKGROUND")->Execute();
  EXPECT_EQ(log, (std::vector<std::string>{"PaintBox:SetActiveColourType:3"}));
  log.clear();
  scene.selection.Clear();
  commands.Find("CUT")->Execute();
  EXPECT_EQ(log, (std::vector<std::string>{"Misc:Edit:Cut"})) << "no undo record without a selection";
}

// The property switches, the object search and the map reload reach the
// "Misc" object; a switch goes to every selected item over the bus.
TEST_F(CommandsFixture, PropertySwitchesSearchAndReloadReachTheMiscObject) {
  commands.RegisterBuiltinCommands();
  CScene scene;
  scene.Register();
  CMisc misc;
  auto* item = new SceneItem(&log);
  item->properties.name = "Item1";
  scene.AppendItem(item);
  auto* glow = commands.Find("GLOW");
  // Property switches need a selection, so this one is disabled until the item has been added.
  EXPECT_FALSE(glow->IsEnabled());
  scene.AddToSelection(item);
  EXPECT_TRUE(glow->IsEnabled());
  EXPECT_FALSE(glow->IsChecked());
  glow->Execute();
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.back(), "item:SetTMF:1,1");
  // The test item logs the request without acting on it, so the flag is set by hand to see the
  // check mark follow the item's properties.
  item->properties.flags |= 2;
  EXPECT_TRUE(glow->IsChecked());
  commands.Find("TEX_FLIP_U")->Execute();
  EXPECT_EQ(log.back(), "item:SetTMF:10,1");
  scene.selection.Clear();
  std::string pattern = "Item.";
  // The second argument gives the direction: false passes the text to the control, true fills the
  // string from it.
  commands.Find("OBJECT_SEARCH")->StringValue(pattern, false);
  // The search goes over the bus (a recorded session selects the same
  // items); "Misc" selects what it finds.
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.back(), "Misc:Search:Item.");
  // The recorder has taken the line above, so the same search is handed directly to the real
  // object. "Item." finds "Item1", so the dot acts as a pattern character.
  misc.OnMessage("Search", "Item.");
  EXPECT_EQ(scene.GetSelectedItem(), item);
  std::string shown;
  commands.Find("OBJECT_SEARCH")->StringValue(shown, true);
  EXPECT_EQ(shown, "Item.");
  probe.Clear();
  commands.Find("RELOAD_MAPS")->Execute();
  // At least one frame is required; a reload may ask for more.
  EXPECT_GE(probe.Frames(), 1);
}

// The field shows the item's own name, not the tree's decorated one (a
// field that showed nothing would rename the item to nothing when the user
// clicked into it and away).
TEST_F(CommandsFixture, ObjectNameShowsTheNameAndTheSelectionCount) {
  commands.RegisterBuiltinCommands();
  CScene scene;
  SceneItem* last = nullptr;
  for (int i = 0; i < 3; ++i) {
    last = new SceneItem(&log);
    last->properties.name = "Item" + std::to_string(i);
    scene.AppendItem(last);
    scene.AddToSelection(last);
  }
  last->proxyCount = 2;
  // Makes sure the decorated name really differs from the plain one, or the next check could not
  // tell which of them the field shows.
  ASSERT_EQ(last->GetDisplayName(), "Item2 [x2]");
  std::string text;
  commands.Find("OBJECT_NAME")->StringValue(text, true);
  // The name comes from the item selected last, followed by the number of selected items.
  EXPECT_EQ(text, "Item2 [Multi x3]");
  // Clicking into the field and out again gives the shown text back: no
  // rename; a new name keeps nothing of the count.
  commands.Find("OBJECT_NAME")->StringValue(text, false);
  EXPECT_TRUE(log.empty()) << log.front();
  text = "Lathe [Multi x3]";
  commands.Find("OBJECT_NAME")->StringValue(text, false);
  // The count is cut off before the name is sent, and a single line in the log shows that one item
  // is renamed, not all three.
  EXPECT_EQ(log, (std::vector<std::string>{"item:SetName:Lathe"}));
  log.clear();
  scene.selection.Clear();
  // With one item selected the field shows the bare name, without a count.
  scene.AddToSelection(last);
  last->proxyCount = 0;
  last->GetDisplayName();
  commands.Find("OBJECT_NAME")->StringValue(text, true);
  EXPECT_EQ(text, "Item2");
  text = "Renamed";
  commands.Find("OBJECT_NAME")->StringValue(text, false);
  EXPECT_EQ(log, (std::vector<std::string>{"item:SetName:Renamed"}));
}

}  // namespace
