// Every entry a person can reach does something: the running program (its
// root object, workspace, menus, panels and input router) on a scene with one
// item of each kind. The walker opens each menu the definition files show
// through its button, clicks each entry and each control of the panels, and
// presses each shortcut, and notes what changed.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>
#include <cxxabi.h>
#include <sys/wait.h>
#include <typeinfo>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <list>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/AppServices.h"
#include "app/CMaterial.h"
#include "app/CTextureLibrary.h"
#include "app/CEditItem.h"
#include "app/CModalMgr.h"
#include "app/CSMessageRouter.h"
#include "app/AutosaveFiles.h"
#include "app/CScene.h"
#include "app/CUndoManager.h"
#include "curves/CBiped.h"
#include "curves/CEditMultiLineBase.h"
#include "exchange/CMisc.h"
#include "foundation/Bmp24Image.h"
#include "gui/CGuiManager.h"
#include "gui/CSWindowsGUI.h"
#include "gui/CSSliderControl.h"
#include "gui/CViewLayout.h"
#include "gui/UIDocking.h"
#include "panels/AppCommands.h"
#include "panels/BrushSliders.h"
#include "panels/BuiltinCommands.h"
#include "panels/ButtonWidgets.h"
#include "panels/CSBaseButtonControl.h"
#include "panels/CommandHandlers.h"
#include "panels/EditControls.h"
#include "panels/GroupsPanel.h"
#include "panels/MenuButtons.h"
#include "panels/MenuPanels.h"
#include "panels/AppPanels.h"
#include "panels/PanelNeighbours.h"
#include "platform/mfc/CFileDialog.h"
#include "platform/mfc/CMemFile.h"
#include "platform/win32/MessageBox.h"
#include "platform/win32/InputMessages.h"
#include "platform/win32/Keys.h"
#include "render/CD3DApplication.h"
#include "render/CBackdrop.h"
#include "render/CEditor.h"
#include "render/CRecentPaths.h"
#include "render/SLighting.h"
#include "tests/app/AppTestSupport.h"
#include "tests/panels/ObservedState.h"
#include "tests/panels/PanelTestSupport.h"
#include "tools/CImagePaintBox.h"
#include "tools/CSView.h"
#include "tools/CToolManager.h"
#include "tools/ToolTable.h"

namespace {

const char* const kPicker =
    "a texture picker: it opens on the press and takes the entry the release lands on, so a click on its face keeps "
    "the texture";

// Entries that may leave everything the walker sees as it was, with why.
const std::map<std::string, std::string> kMayChangeNothing = {
    {"OBJ_PREVIEW", "imports the OBJ files copied to the desktop clipboard; the walker's program has no desktop"},
    {"DRAW_SMOOTH_LINES", "the radio entry already chosen at start"},
    {"EVP_PERSP", "the view kind the view shows already"},
    {"ACTION_CHOICE", "the kind of the selected action: the walker's scenes hold no action"},
    {"ACTION_PROXY_CHOICE", "the kind of the selected proxy: the walker's scenes hold no proxy"},
    {"IMAGE_MAP_IMAGE_MAP", kPicker}, {"IMAGE_MAP_SPECULAR_MAP", kPicker}, {"IMAGE_MAP_VORLA_MAP", kPicker},
    {"IMAGE_MAP_BUMP_MAP", kPicker},  {"IMAGE_MAP_AO", kPicker},           {"IMAGE_MAP_SMOOTHNESS", kPicker},
    {"IMAGE_MAP_AMBIENT", kPicker},   {"IMAGE_MAP_DIFFUSE", kPicker},      {"IMAGE_MAP_SPECULAR", kPicker},
    {"BRUSH_IMAGE", kPicker},
    {"CSMultiImageMapButton", kPicker}, {"CSMultiToolImageButton", kPicker},
    {"CSMultiShowLayerButton", "offers only hidden layers: none is hidden in a fresh scene"},
    {"CSMultiSelectLayerButton", "offers only layers that hold items: in a fresh scene that may be the one already selected"},
    {"TEST_THIN", "reads a developer picture the installation does not hold"},
    {"TEST_COLS", "reads a developer picture the installation does not hold"},
    {"TEST_HDR", "reads a developer picture the installation does not hold"},
    {"TEST_PALETTE", "reads developer pictures the installation does not hold"},
    {"TEST_POPULATE", "reads a developer picture the installation does not hold"},
};

using paneltest::Changes;
using paneltest::Observe;
using paneltest::OpenerLog;
using paneltest::Bytes;
using paneltest::Hex;

const char* const kSurfaceStroke =
    "a surface tool first makes an item that is not yet a mesh an adaptive mesh, a step of its own: the first Ctrl+Z "
    "takes back the stroke, the next the conversion";
const char* const kPaintStroke =
    "a paint stroke's step keeps the texture's pixels; the own copy of a shared texture that the first stroke gives "
    "the material, and the mark of a painted texture in its name, stay (the texture painter's own undo)";

// Entries that change the saved model without being one undo step of it
// (or that are marked without changing it), with why.
const std::map<std::string, std::string> kUndoRuleExempt = {
    {"UNDO", "is the undo itself: it takes back the newest step, and there is no redo"},
    {"NEW", "starts a new model: the history and the changed mark start anew"},
    {"IMAGE_SAVE", "writes the picture to a file of the person's choice and the texture takes that file's name: the "
                   "pixels stay and there is nothing to take back"},
    {"PLAY_SCRIPT", "replays a script on an emptied scene, once changed work was offered for saving: the history and "
                    "the changed mark start anew"},
    {"TEST_SPOTS", kPaintStroke},
    {"PAINT", kPaintStroke},
    {"SMOOTH_COL", kPaintStroke},
    {"BRUSH4", kSurfaceStroke},
    {"ADD", kSurfaceStroke},
    {"SUB", kSurfaceStroke},
    {"CLAY", kSurfaceStroke},
    {"GROOVE", kSurfaceStroke},
    {"STEP", kSurfaceStroke},
    {"MASK", kSurfaceStroke},
    {"UNMASK", kSurfaceStroke},
    {"SURF_PAINT", kSurfaceStroke},
    {"SURF_SMOOTH", kSurfaceStroke},
    {"TUBE", kSurfaceStroke},
    {"SMOOTH", kSurfaceStroke},
    {"POLISH", kSurfaceStroke},
    {"PINCH", kSurfaceStroke},
    {"INFLATE", kSurfaceStroke},
    {"DEFLATE", kSurfaceStroke},
    {"FLATTENLOCAL", kSurfaceStroke},
    {"FLATTEN", kSurfaceStroke},
    {"NOISE", kSurfaceStroke},
    {"MASK_DIST", kSurfaceStroke},
    {"MASK_ANGLEDIST", kSurfaceStroke},
    {"MASK_ANGLE", kSurfaceStroke},
    {"MASK_LIMIT", kSurfaceStroke},
};

// One a line, all of them.
std::string Lines(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& line : lines) out += line + "\n";
  return out;
}


SDL_Event Key(bool down, SDL_Scancode code) {
  SDL_Event e{};
  e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.key.keysym.scancode = code;
  return e;
}

// Ctrl and Shift as the next key's own event will see them.
void HoldModifiers(bool ctrl, bool shift) {
  for (auto [held, code] : {std::pair{ctrl, SDL_SCANCODE_LCTRL}, std::pair{shift, SDL_SCANCODE_LSHIFT}}) {
    SDL_Event e = Key(held, code);
    TranslateInputEvent(e);
  }
  CSWindowsGUI* gui = GetWindowsGUI();
  gui->keys[VK_CONTROL] = ctrl ? 1 : 0;
  gui->keys[VK_SHIFT] = shift ? 1 : 0;
}

POINT Centre(CSPanel* panel) {
  const RECT r = panel->GetScreenRect();
  return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

// Where a person clicks a widget: a slider a quarter along, away from the
// middle most start at; a list or tree on its first row; the rest at the
// centre.
POINT ClickPoint(CSPanel* widget) {
  const RECT r = widget->GetScreenRect();
  POINT at = Centre(widget);
  if (dynamic_cast<CSSliderControl*>(widget) || dynamic_cast<CS2DSliderControl*>(widget))
    at.x = r.left + (r.right - r.left) / 4;
  if (dynamic_cast<CSGroupDisplay*>(widget) || dynamic_cast<CSBackdropDisplay*>(widget))
    at = {r.left + (r.right - r.left) / 2, r.top + GuiDraw::GetTextHeight() / 2 + 3};
  return at;
}

// The class of a widget that no control names.
std::string KindName(CSPanel* panel) {
  int status = 0;
  char* name = abi::__cxa_demangle(typeid(*panel).name(), nullptr, nullptr, &status);
  std::string out = status == 0 && name ? name : typeid(*panel).name();
  std::free(name);
  return out;
}

// The child indices from `root` down to `panel`; empty when it is not below.
bool PathFrom(CSPanel* root, CSPanel* panel, std::vector<int>& path) {
  if (root == panel) return true;
  for (int i = 0; i < root->GetChildCount(); ++i) {
    path.push_back(i);
    if (PathFrom(root->GetChild(i), panel, path)) return true;
    path.pop_back();
  }
  return false;
}

CSPanel* AtPath(CSPanel* root, const std::vector<int>& path) {
  for (int i : path) {
    if (!root || i >= root->GetChildCount()) return nullptr;
    root = root->GetChild(i);
  }
  return root;
}

// The shown entry widgets of a menu panel, in order.
std::vector<CSPanel*> EntryWidgets(CSPanel* content) {
  std::vector<CSPanel*> out;
  std::function<void(CSPanel*)> walk = [&](CSPanel* p) {
    for (CSPanel* child : p->children) {
      if (child->HasHiddenStyle()) continue;
      if (child->GetControl()) out.push_back(child);
      else walk(child);  // a grid of entries
    }
  };
  walk(content);
  return out;
}

// The first widget of that class in a widget tree, or none.
template <class T>
T* FindBelow(CSPanel* root) {
  if (auto* found = dynamic_cast<T*>(root)) return found;
  for (CSPanel* child : root->children)
    if (T* found = FindBelow<T>(child)) return found;
  return nullptr;
}

// The widget of the entry `id` in a widget tree, or none.
CSPanel* FindWidget(CSPanel* root, const std::string& id) {
  if (!root) return nullptr;
  if (root->GetControl() && root->GetControl()->id == id && dynamic_cast<CSMouseMessageGenerator*>(root)) return root;
  for (CSPanel* child : root->children)
    if (CSPanel* found = FindWidget(child, id)) return found;
  return nullptr;
}

class CommandWalker : public RunningAppTest {
 protected:
  void SetUp() override {
    RunningAppTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0) << SDL_GetError();
    TrackAsyncKeyState();
    ResetAsyncKeyState();
    // The desktop's opener is a stand-in that notes what it was given.
    const std::string bin = home.Path("bin");
    std::filesystem::create_directories(bin);
    OpenerLog() = home.Path("opened.txt");
    WriteWholeFile(bin + "/xdg-open", "#!/bin/sh\necho \"$1\" >> '" + OpenerLog() + "'\n");
    std::filesystem::permissions(bin + "/xdg-open", std::filesystem::perms::owner_all);
    const char* path = std::getenv("PATH");
    savedPath = path ? path : "";
    setenv("PATH", (bin + ":" + savedPath).c_str(), 1);
    // A script a person picks for Run Script and Play Script: it hides the panels.
    script = home.Path("walker_script.txt");
    WriteWholeFile(script, "!GUIManager:HidePanels:1\n");
    // A picture of the user folder, for the backdrop entries.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(home.Root()))
      if (entry.path().filename() == "default.JPG") backdropPicture = entry.path().string();
    ASSERT_FALSE(backdropPicture.empty()) << "the user folder holds its pictures";
    ResizeWindow(1152, 842);
  }
  void TearDown() override {
    setenv("PATH", savedPath.c_str(), 1);
    ClearQueuedMessageBoxAnswers();
    CFileDialog::ClearQueuedAnswers();
    ResetAsyncKeyState();
    RunningAppTest::TearDown();
  }

  // Presses and releases the left button at the widget's place through the
  // input router, as a person clicks; a widget that the press does not reach
  // there is noted. A list the click leaves open is clicked again on an
  // entry, other than the one it shows where it has one, or closed.
  void Click(CSPanel* widget) {
    ScrollIntoView(widget);
    const POINT at = ClickPoint(widget);
    CSMessageGenerator* own = nullptr;
    widget->GetMouseHandler(own);
    CSWindowsGUI* gui = GetWindowsGUI();
    gui->OnMouseMove(0, at);
    gui->OnMouseDown(0, at);
    // A disabled widget is passed through on purpose.
    const bool enabled = !widget->GetControl() || widget->GetControl()->IsEnabled();
    if (enabled && !widget->IsHidden() && (!own || gui->capture != own))
      unreachable.insert((widget->GetControl() ? widget->GetControl()->id : KindName(widget)) + " at " +
                         std::to_string(at.x) + "," + std::to_string(at.y) + " (the press went to " +
                         (gui->capture ? typeid(*gui->capture).name() : "nothing") + ")");
    gui->OnMouseUp(0, at);
    auto* list = dynamic_cast<CSTextMenuControl*>(GetGuiManager()->openList);
    if (!list) return;
    int pick = -1;
    for (int i = 0; i < list->GetItemCount(); ++i) {
      const std::string text = list->GetItemText(i);
      if (text.empty() || text[0] == '-' || !list->IsItemEnabled(i)) continue;
      if (pick < 0 || pick == list->GetCurrentIndex()) pick = i;
    }
    if (pick < 0) {
      gui->OnKeyDown(VK_ESCAPE, 1, 0);
      gui->OnKeyUp(VK_ESCAPE, 1, 0);
      return;
    }
    const POINT origin = list->GetPopupOrigin();
    const CSSize shape = list->GetGridShape(), item = list->GetItemSize();
    const POINT entry{origin.x + (pick % shape.w) * item.w + item.w / 2, origin.y + (pick / shape.w) * item.h + item.h / 2};
    gui->OnMouseMove(0, entry);
    gui->OnMouseDown(0, entry);
    gui->OnMouseUp(0, entry);
  }

  // A docked tab taller than its room shows some of its rows: a person turns
  // to the others with the tab's arrows until the widget's place shows
  // inside the tab, and then clicks it. An arrow itself shows once the tab
  // is turned away from its end.
  void ScrollIntoView(CSPanel* widget) {
    UI::TabPanel* tab = nullptr;
    for (CSPanel* p = widget->GetParent(); p && !tab; p = p->GetParent()) tab = dynamic_cast<UI::TabPanel*>(p);
    if (!tab) return;
    CGuiManager* manager = GetGuiManager();
    for (int turns = 0; turns < 64; ++turns) {
      manager->UpdateLayout();
      CSPanel* arrow = nullptr;
      if (widget == tab->upArrow || widget == tab->downArrow) {
        if (!widget->HasHiddenStyle()) return;
        arrow = widget == tab->upArrow ? tab->downArrow : tab->upArrow;
      } else {
        // Where the tab shows its rows: cut by each shown panel the widget
        // stands in. A row scrolled out of sight is hidden.
        RECT shown = tab->GetScreenRect();
        const RECT* outOfSight = nullptr;
        RECT hiddenRow{};
        for (CSPanel* p = widget; p && p != tab; p = p->GetParent()) {
          if (p->HasHiddenStyle()) {
            hiddenRow = p->GetScreenRect();
            outOfSight = &hiddenRow;
          } else if (p != widget) {
            const RECT r = p->GetScreenRect();
            shown = {std::max(shown.left, r.left), std::max(shown.top, r.top), std::min(shown.right, r.right),
                     std::min(shown.bottom, r.bottom)};
          }
        }
        // The strip of the arrows covers the rows' last pixels.
        for (CSPanel* a : {tab->upArrow, tab->downArrow})
          if (a && !a->IsHidden()) shown.bottom = std::min(shown.bottom, a->GetScreenRect().top);
        const POINT at = ClickPoint(widget);
        const bool above = outOfSight ? outOfSight->top < shown.top : at.y < shown.top;
        const bool below = !above && (outOfSight || at.y >= shown.bottom);
        if (!above && !below) return;
        arrow = above ? tab->upArrow : tab->downArrow;
      }
      if (!arrow || arrow->IsHidden()) return;  // the tab turns no further: the click shows what it reaches
      Click(arrow);
    }
  }

  // The answers a person gives to what an entry asks, and what follows them.
  void Answering(const std::string& id, const std::function<void()>& click) {
    if (id == "EXIT") QueueMessageBoxAnswer(IDCANCEL);
    if (id == "RUN_SCRIPT" || id == "PLAY_SCRIPT") CFileDialog::QueueAnswer(script);
    if (id == "LOAD_BACKGROUND") CFileDialog::QueueAnswer(backdropPicture);
    if (id == "IMAGE_SAVE") CFileDialog::QueueAnswer(home.Path("walker_saved.bmp"));
    // A picture for the texture layer and for a backdrop.
    if (id == "IMAGE_OPEN" || id == "LOAD_PERSP_BACKDROP") CFileDialog::QueueAnswer(backdropPicture);
    // A merge takes in the model as the walker saved it last.
    if (id == "MERGE") CFileDialog::QueueAnswer(kModelName);
    click();
    for (int i = 0; i < 8 && GetMessageRouter()->PlaybackStep(); ++i) {
    }
    // The desktop's opener has finished writing.
    while (waitpid(-1, nullptr, 0) > 0) {
    }
    ClearQueuedMessageBoxAnswers();
    CFileDialog::ClearQueuedAnswers();
    EXPECT_FALSE(app.IsClosing()) << id << ": the program ends though the person answered Cancel";
  }

  // The tab button that brings `panel` to the front of its dock, or none.
  static UI::TabButton* TabButtonOf(CSPanel* panel) {
    CGuiManager* manager = GetGuiManager();
    std::vector<UI::Sidebar*> bars;
    for (auto& list : manager->sidebars) bars.insert(bars.end(), list.begin(), list.end());
    for (CSDockablePanel* p : manager->floatingPanels)
      if (auto* bar = dynamic_cast<UI::Sidebar*>(p)) bars.push_back(bar);
    for (UI::Sidebar* bar : bars)
      for (UI::TabDock* dock : bar->docks)
        for (CSPanel* b : dock->tabBar->children)
          if (auto* button = dynamic_cast<UI::TabButton*>(b); button && button->panel == panel) return button;
    return nullptr;
  }

  // The menus from the main strip down to the one that holds `id`.
  static std::vector<std::string> MenuPathTo(const std::string& id) {
    std::vector<std::string> path;
    std::set<std::string> seen;
    std::function<bool(AppMenu*)> search = [&](AppMenu* menu) {
      for (const AppMenu::Entry& e : menu->entries) {
        if (!e.control) continue;
        if (e.control->id == id) return true;
        if (AppMenu* sub = e.control->AsMenu(); sub && seen.insert(e.control->id).second) {
          path.push_back(e.control->id);
          if (search(sub)) return true;
          path.pop_back();
        }
      }
      return false;
    };
    CSMenuPanel* strip = dynamic_cast<CSMenuPanel*>(GetGuiManager()->topMenuPanel);
    for (CSPanel* w : EntryWidgets(strip->contentContainer)) {
      AppMenu* menu = w->GetControl()->AsMenu();
      if (!menu || !seen.insert(w->GetControl()->id).second) continue;
      path = {w->GetControl()->id};
      if (search(menu)) return path;
    }
    return {};
  }

  // Shows a panel of the table as a person does: its tab when it is docked
  // behind another, else the Window entry that names it, else the bus line
  // of the panel keys.
  CSPanel* ShowPanel(const std::string& panelId) {
    CGuiManager* manager = GetGuiManager();
    CSPanel* panel = nullptr;
    int index = -1;
    for (int i = 0; i < manager->panelTable.count; ++i)
      if (manager->panelTable.panels[i]->GetControl() && manager->panelTable.panels[i]->GetControl()->id == panelId)
        panel = manager->panelTable.panels[i], index = i;
    if (!panel) return nullptr;
    manager->UpdateLayout();
    if (panel->IsHidden()) {
      AppControl* entry = nullptr;
      for (const auto& [id, control] : GetAppCommands()->Controls())
        if (auto* toggle = dynamic_cast<CCmdPanel*>(control); toggle && toggle->panelName == panelId) entry = control;
      const std::vector<std::string> path = entry ? MenuPathTo(entry->id) : std::vector<std::string>{};
      if (UI::TabButton* tab = TabButtonOf(panel)) {
        Click(tab);
      } else if (!path.empty()) {
        CSPanel* content = OpenMenuPath(path);
        if (CSPanel* widget = content ? FindWidget(content, entry->id) : nullptr) Click(widget);
      } else {
        GetMessageRouter()->Execute("!GUIManager:HidePanel:" + std::to_string(index) + ",0");
      }
    }
    manager->popupSet.CloseAll();
    manager->UpdateLayout();
    return panel;
  }

  // One item of each kind, the first of them selected.
  void FreshScene(int select) {
    CGuiManager* manager = GetGuiManager();
    manager->popupSet.CloseAll();
    if (CModalMgr* modal = GetModalMgr()) modal->ForgetOwner(modal->GetOwner());
    GetMessageRouter()->Execute("!GUIManager:HidePanels:0");
    // The strips a chooser button hid come back.
    for (int i = 0; i < manager->panelTable.count; ++i) {
      CSPanel* strip = manager->panelTable.panels[i];
      if ((strip == manager->statusPanel || strip == manager->toolbarPanel) && strip->IsHidden())
        GetMessageRouter()->Execute("!GUIManager:HidePanel:" + std::to_string(i) + ",0");
    }
    HoldModifiers(false, false);
    CScene* scene = GetScene();
    scene->DeleteAllItems();
    for (const char* kind : kKinds) CreateFromScriptedProfile(kind);
    // A curve of each curve set is current, as a click on it makes it.
    for (CEditItem* item : scene->items)
      if (auto* set = dynamic_cast<CEditMultiLineBase*>(item); set && !set->curves.empty()) set->current = 0;
    scene->selection.Clear();
    // Every view looks away from the items, as after a person's navigating,
    // so that framing has something to do however often it ran before.
    if (CViewLayout* layout = GetViewLayout())
      for (int slot = 0; slot <= 9; ++slot)
        if (CSMessageListener* view = layout->FindViewByName(layout->GetViewName(slot))) {
          view->Dispatch("Background:Clear");
          view->Dispatch("START:Pan");
          view->Dispatch("Pan:7,-5,3");
          view->Dispatch("END:Pan");
        }
    if (select >= 0 && select < static_cast<int>(scene->items.size())) {
      auto it = scene->items.begin();
      std::advance(it, select);
      scene->SelectOnly(*it);
    } else if (select == kAll) {
      scene->SelectAll();
    }
    manager->UpdateLayout();
    app.DrawFrame();
  }

  // Runs `act` on fresh scenes with each kind of item selected in turn, and
  // with none and all, until something changes; answers what changed.
  // `prepare` (opening the menu that holds the entry) runs before the
  // walker looks, so only the entry's own effect counts.
  // The state in which an entry acts, made as a person makes it before
  // choosing the entry.
  void Situate(const std::string& name) {
    CSMessageRouter* router = GetMessageRouter();
    // A widget without a control is named by its class and place.
    const std::string id = name.substr(0, name.find('#'));
    if (id == "UNGROUP") {
      GetScene()->SelectAll();
      router->Execute("!Misc:Group:Group");
    } else if (id.rfind("MAT_", 0) == 0) {
      // The material values show for items that use them.
      router->Execute("!?SelectedMulti:SetTMF:8,1");
    } else if (id == "SLIDER_H") {
      // A hue shows only in a colour that has one.
      CImagePaintBox* box = GetPaintBox();
      const float red[4] = {0.8f, 0.2f, 0.2f, 1.0f};
      std::copy(red, red + 4, box->paintColour);
      box->colourType = 4;
    } else if (id == "STOP_RECORDING") {
      CFileDialog::QueueAnswer(home.Path("recorded.txt"));
      router->Execute("!Misc:Script:Record");
    } else if (id == "BACKDROP_RESET" || id == "BACKDROP_LOCATE" || id.rfind("LOCATE_", 0) == 0 ||
               id == "CSBackdropDisplay") {
      CFileDialog::QueueAnswer(backdropPicture);
      router->Execute("!Misc:Backdrop:Load");
      // Moved and turned since it was loaded, located with another kind of
      // target, and another tool in hand.
      CMisc* misc = GetMisc();
      misc->AdjustSelectedBackdrop(0, 1.5f);
      misc->AdjustSelectedBackdrop(4, 0.3f);
      misc->AdjustSelectedBackdrop(8, 0.5f);
      router->Execute(std::string("!Misc:BackdropTargetType:") + (id == "LOCATE_FREE" ? "1" : "0"));
      router->Execute("!ToolManager:SetTool:SELECT");
      // The list's click picks a backdrop: none is picked before it.
      if (id == "CSBackdropDisplay") router->Execute("!Misc:Backdrop:Deselect");
    } else if (id == "CLEAR_BACKGROUND") {
      // Every view shows a picture behind the items.
      CViewLayout* layout = GetViewLayout();
      for (int i = 0; i < layout->GetActiveCount(); ++i) {
        CFileDialog::QueueAnswer(backdropPicture);
        layout->GetActiveView(i)->Dispatch("Background:Load");
      }
    } else if (id == "RELOAD_MAPS" || id == "RESIZE_CUBE_TO_IMAGE") {
      // The selected item is painted with a picture: one changed on disk
      // since it was read, or one wider than tall.
      const std::string picture = home.Path(id == "RELOAD_MAPS" ? "walker_map.bmp" : "walker_wide.bmp");
      WritePicture(picture, id == "RELOAD_MAPS" ? 8 : 32, 8);
      if (CEditItem* item = GetScene()->GetSelectedItem())
        item->GetEffectiveMaterial()->textureSlots[3] = GetTextureLibrary().Load(picture, "");
      if (id == "RELOAD_MAPS") WritePicture(picture, 16, 8);
    } else if (id == "TOGGLE_TOOL_ADD_SUB") {
      router->Execute("!ToolManager:SetTool:ADD");
    } else if (id == "BAKE_ACTION") {
      CreateFromScriptedProfile("Action");
    } else if (id == "ANIM_REBUILD_IK") {
      // The bone takes the name of a biped joint, another than at the last fit.
      const auto& joints = GetBiped().joints;
      for (CEditItem* item : GetScene()->items)
        if (item->IsBone()) {
          item->properties.name = joints[static_cast<size_t>(jointTurn++) % joints.size()]->name;
          break;
        }
    } else if (id == "ANIM_MARK_FRAME") {
      router->Execute("!Misc:SetFrame:" + std::to_string(GetMisc()->GetMarkedFrame() + 1));
    } else if (id == "CURVE_REPLACE" || id == "CURVE_PASTE") {
      // A path of another curve set is copied: its own test path.
      CScene* scene = GetScene();
      const std::list<CEditItem*> selected = scene->selection.Items();
      CEditItem* current = scene->GetSelectedItem();
      for (CEditItem* item : scene->items)
        if (item != current && dynamic_cast<CEditMultiLineBase*>(item)) {
          scene->SelectOnly(item);
          router->Execute("!?SelectedObject:Curve:TestBezier");
          router->Execute("!Misc:Edit:Copy");
          break;
        }
      scene->selection.Clear();
      for (CEditItem* item : selected) scene->AddToSelection(item);
    } else if (id == "PASTE" || id == "PASTE_MIRRORED") {
      // The selected item is copied.
      router->Execute("!Misc:Edit:Copy");
    } else if (id == "IMAGE_SAVE") {
      // A stroke over the selected item: the paint box holds its picture.
      router->Execute("!PaintBox:START:Paint");
      router->Execute("!PaintBox:END:Paint");
    } else if (id.rfind("NODE_", 0) == 0) {
      // A node of a path is picked; the test path's nodes are smooth.
      router->Execute("!?SelectedObject:Curve:TestBezier");
      router->Execute("!?SelectedCurve:BezierPick:0,1,-10,0,0,1");
      if (id == "NODE_SMOOTH") router->Execute("!?SelectedObject:Node:Corner");
    }
    CFileDialog::ClearQueuedAnswers();
  }

  std::string Try(const std::function<void()>& act, const std::function<void()>& prepare = nullptr,
                  const std::string& id = "") {
    for (int select = 0; select <= kAll; ++select) {
      FreshScene(select < static_cast<int>(std::size(kKinds)) ? select : select == kAll ? kAll : -1);
      if (::testing::Test::HasFatalFailure()) return "";
      Situate(id);
      if (prepare) prepare();
      // Saved as it stands, so that the changed mark is clear.
      const std::string modelBefore = SavedModel();
      GetGuiManager()->UpdateLayout();
      const auto before = Observe();
      const std::set<CSPanel*> popupsBefore = GetGuiManager()->popupSet.Panels();
      act();
      GetGuiManager()->UpdateLayout();
      std::string changed = Changes(before, Observe());
      // A list or picker that opens is a popup that was not open before.
      for (CSPanel* popup : GetGuiManager()->popupSet.Panels())
        if (!popupsBefore.count(popup) && !popup->IsHidden()) {
          changed += std::string(changed.empty() ? "" : ", ") + "popup";
          break;
        }
      const std::string broken = UndoRuleBroken(modelBefore);
      if (!broken.empty() && ruleBroken.empty())
        ruleBroken = broken + " (" + (select < static_cast<int>(std::size(kKinds)) ? kKinds[select]
                                      : select == kAll                            ? "all"
                                                                                  : "none") +
                     " selected)";
      if (!changed.empty()) return changed;
    }
    return "";
  }

  // The model file a save through the File menu's command writes now,
  // without its thumbnail; the save clears the changed mark. The model keeps
  // having no name, as the walker's entries find it.
  static constexpr const char* kModelName = "walker_model.vrl";
  std::string SavedModel() {
    const std::string name = CRecentPaths::GetPath(0);
    CFileDialog::QueueAnswer(kModelName);
    GetMessageRouter()->Execute("!Scene:File:Save");
    CFileDialog::ClearQueuedAnswers();
    CRecentPaths::SetPath(0, name);
    const std::string file = ReadWholeFile((std::filesystem::path(UserDataFolder()) / kModelName).string());
    EXPECT_GE(file.size(), 16u) << "the save wrote no model file";
    EXPECT_FALSE(GetScene()->HasUnsavedChanges()) << "a save leaves the model marked changed";
    return WithoutThumbnail(file);
  }

  // Ctrl+Z as a person types it.
  void PressUndoKey() {
    GetGuiManager()->popupSet.CloseAll();
    if (CModalMgr* modal = GetModalMgr()) modal->ForgetOwner(modal->GetOwner());
    CSWindowsGUI* gui = GetWindowsGUI();
    HoldModifiers(true, false);
    gui->OnKeyDown(VK_CONTROL, 1, 0);
    gui->OnKeyDown('Z', 1, 0);
    gui->OnKeyUp('Z', 1, KF_UP);
    gui->OnKeyUp(VK_CONTROL, 1, KF_UP);
    HoldModifiers(false, false);
  }

  // What an act broke of the rule that a change of the saved model is
  // marked and is one undo step, and nothing else is; empty when kept.
  // `before` is the model saved just before the act.
  std::string UndoRuleBroken(const std::string& before) {
    const bool marked = GetScene()->HasUnsavedChanges();
    const std::string after = SavedModel();
    if (after == before) return marked ? "marked changed though the model is the same" : "";
    if (!marked) return "changes the model without marking it changed";
    PressUndoKey();
    if (!GetScene()->HasUnsavedChanges()) return "Ctrl+Z after a save changes the model without marking it changed";
    if (SavedModel() != before) return "one Ctrl+Z does not give the model back";
    return "";
  }

  void Note(const std::string& entry, const std::string& changed) {
    table.emplace_back(entry, changed);
    // The control or the class of the widget clicked.
    std::string id = entry.substr(entry.rfind(' ') + 1);
    if (const size_t inner = id.rfind('>'); inner != std::string::npos) id = id.substr(inner + 1);
    id = id.substr(0, id.find('#'));
    if (changed.empty() && !kMayChangeNothing.count(id)) dead.push_back(entry);
    NoteUndoRule(entry, id);
  }

  void NoteUndoRule(const std::string& entry, const std::string& id) {
    if (!ruleBroken.empty() && !kUndoRuleExempt.count(id)) undoFaults.push_back(entry + ": " + ruleBroken);
    ruleBroken.clear();
  }

  // A click (press and release on one spot, the mouse reporting it again
  // in between) or a short drag in the middle of the first 3D view shown.
  void GestureInView(bool drag) {
    CViewLayout* layout = GetViewLayout();
    CSView* view = nullptr;
    for (int i = 0; i < layout->GetActiveCount() && !view; ++i)
      if (layout->GetActiveView(i)->Get3DView()) view = layout->GetActiveView(i);
    ASSERT_NE(view, nullptr);
    const POINT at = Centre(view);
    CSWindowsGUI* gui = GetWindowsGUI();
    gui->OnMouseMove(0, at);
    gui->OnMouseDown(0, at);
    gui->OnMouseMove(1, at);
    POINT last = at;
    if (drag)
      for (POINT step : {POINT{1, 0}, POINT{6, -3}, POINT{14, -6}, POINT{14, -6}, POINT{24, -8}, POINT{34, -9}}) {
        last = {at.x + step.x, at.y + step.y};
        gui->OnMouseMove(1, last);
      }
    gui->OnMouseUp(0, last);
    app.DrawFrame();
  }

  // Opens the menu at the path of menu ids from the main strip, each
  // through its own button; answers the content of the last one.
  CSPanel* OpenMenuPath(const std::vector<std::string>& path) {
    CSPanel* holder = nullptr;
    for (const std::string& id : path) {
      // The first menu's button is on the main strip or a view's header.
      CSPanel* button = nullptr;
      if (holder) button = FindWidget(holder, id);
      else
        for (CSPanel* root : Roots())
          if ((button = FindWidget(root, id))) break;
      if (!button) return nullptr;
      Click(button);
      AppMenu* menu = button->GetControl()->AsMenu();
      const std::string kind = menu ? menu->GetPanelKind() : "";
      CSMenuPanel* opened = kind.empty() ? (button->children.empty() ? nullptr : dynamic_cast<CSMenuPanel*>(button->children[0]))
                                         : FindMenuPanel(kind);
      if (!opened) return nullptr;
      GetGuiManager()->UpdateLayout();
      holder = opened->contentContainer;
    }
    return holder;
  }

  // A widget that a person clicks: found again by the entry it belongs to
  // and the child indices below that entry's widget.
  struct Target {
    std::string name;
    std::string entry;
    std::vector<int> path;
  };

  // The name of a widget below `root`: its control, the panel a chooser
  // button names, or its class and place.
  static std::string WidgetName(CSPanel* root, CSPanel* widget) {
    if (widget->GetControl()) return widget->GetControl()->id;
    if (auto* named = dynamic_cast<CSNamedButtonControl*>(widget)) return "CSNamedButtonControl:" + named->command;
    std::vector<int> path;
    PathFrom(root, widget, path);
    std::string where;
    for (int i : path) where += "#" + std::to_string(i);
    return KindName(widget) + where;
  }

  // The widget itself when it takes the mouse, else each shown widget inside
  // it that does; `skip` (a panel's own control) is looked through.
  static void CollectTargets(CSPanel* root, const std::string& entry, std::vector<Target>& out,
                             AppControl* skip = nullptr) {
    std::function<void(CSPanel*)> visit = [&](CSPanel* p) {
      CSMessageGenerator* receiver = nullptr;
      if (p != root || !skip) {
        if (p->GetMouseHandler(receiver) && receiver && (!p->GetControl() || p->GetControl() != skip)) {
          Target t{p == root ? entry : entry + ">" + WidgetName(root, p), entry, {}};
          PathFrom(root, p, t.path);
          out.push_back(t);
          return;  // what lies inside a widget is its popup
        }
      }
      for (CSPanel* child : p->children)
        if (!child->HasHiddenStyle()) visit(child);
    };
    visit(root);
  }

  void WalkMenu(std::vector<std::string> path, std::set<std::string>& seenMenus) {
    FreshScene(-1);
    CSPanel* menuContent = OpenMenuPath(path);
    ASSERT_NE(menuContent, nullptr) << path.back();
    std::vector<Target> targets;
    std::vector<std::string> submenus;
    for (CSPanel* w : EntryWidgets(menuContent)) {
      const std::string id = w->GetControl()->id;
      offered.insert(id);
      AppControl* control = GetAppCommands()->Find(id);
      if (control && control->AsMenu()) {
        if (seenMenus.insert(id).second) submenus.push_back(id);
        continue;
      }
      CollectTargets(w, id, targets);
    }
    for (const std::string& id : submenus) {
      std::vector<std::string> deeper = path;
      deeper.push_back(id);
      WalkMenu(deeper, seenMenus);
    }
    for (const Target& target : targets) {
      CSPanel* content = nullptr;
      const std::string changed = Try(
          [&] {
            CSPanel* entry = content ? FindWidget(content, target.entry) : nullptr;
            if (CSPanel* widget = entry ? AtPath(entry, target.path) : nullptr)
              Answering(target.entry, [&] { Click(widget); });
          },
          [&] {
            content = OpenMenuPath(path);
            CSPanel* entry = content ? FindWidget(content, target.entry) : nullptr;
            if (CSPanel* widget = entry ? AtPath(entry, target.path) : nullptr) ScrollIntoView(widget);
          },
          target.entry);
      Note(path.back() + " " + target.name, changed);
    }
  }

  static std::vector<CSPanel*> Roots() {
    CGuiManager* manager = GetGuiManager();
    return {manager->topMenuPanel, manager->toolbarPanel, GetViewLayout()->GetActiveView(0)};
  }

  static constexpr const char* kKinds[] = {"Lathe", "QMesh", "Line", "Loft", "Bone", "Cube", "Sketch"};
  static constexpr int kAll = static_cast<int>(std::size(kKinds)) + 1;
  std::vector<std::pair<std::string, std::string>> table;
  std::vector<std::string> dead;
  // Entries that broke the undo rule, with how, and the first way found.
  std::vector<std::string> undoFaults;
  std::string ruleBroken;
  std::set<std::string> offered;
  std::set<std::string> unreachable;
  std::string savedPath, script, backdropPicture;
  int jointTurn = 0;

  // A picture file of that size, coloured by place.
  static void WritePicture(const std::string& path, int width, int height) {
    std::vector<BYTE> pixels(static_cast<size_t>(width * height * 3));
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<BYTE>(i * 37);
    ASSERT_TRUE(WriteBmpFile(path.c_str(), pixels.data(), width * 3, width, height, 3, false)) << path;
  }

  void WriteTable() {
    if (const char* path = std::getenv("VORLA_WALKER_TABLE")) {
      std::ofstream out(path, std::ios::app);
      for (const auto& [entry, changed] : table) out << entry << "\t" << (changed.empty() ? "-" : changed) << "\n";
    }
  }
};

// The walks at the window sizes a person uses: the program's default and a
// small window.
class CommandWalkerAtSize : public CommandWalker, public ::testing::WithParamInterface<std::pair<int, int>> {
 protected:
  void SetUp() override {
    CommandWalker::SetUp();
    if (HasFatalFailure()) return;
    ResizeWindow(GetParam().first, GetParam().second);
  }
};

INSTANTIATE_TEST_SUITE_P(Sizes, CommandWalkerAtSize, ::testing::Values(std::pair{1152, 842}, std::pair{900, 650}),
                         [](const ::testing::TestParamInfo<std::pair<int, int>>& info) {
                           return std::to_string(info.param.first) + "x" + std::to_string(info.param.second);
                         });

TEST_P(CommandWalkerAtSize, EveryMenuEntryChangesSomething) {
  std::set<std::string> seenMenus;
  CSMenuPanel* strip = dynamic_cast<CSMenuPanel*>(GetGuiManager()->topMenuPanel);
  ASSERT_NE(strip, nullptr);
  std::vector<std::string> roots;
  for (CSPanel* w : EntryWidgets(strip->contentContainer)) roots.push_back(w->GetControl()->id);
  ASSERT_FALSE(roots.empty());
  for (const std::string& root : roots) {
    seenMenus.insert(root);
    WalkMenu({root}, seenMenus);
    if (HasFatalFailure()) return;
  }
  // The menus of a view's header, and the tool bar's own entries.
  std::vector<std::string> headerMenus, toolbar;
  std::function<void(CSPanel*)> collect = [&](CSPanel* p) {
    for (CSPanel* child : p->children) {
      if (child->HasHiddenStyle()) continue;
      AppControl* c = child->GetControl();
      if (c && c->AsMenu() && dynamic_cast<CSMouseMessageGenerator*>(child)) headerMenus.push_back(c->id);
      else collect(child);
    }
  };
  collect(GetViewLayout()->GetActiveView(0));
  ASSERT_FALSE(headerMenus.empty());
  for (const std::string& id : headerMenus)
    if (seenMenus.insert(id).second) WalkMenu({id}, seenMenus);
  for (CSPanel* w : EntryWidgets(GetGuiManager()->toolbarPanel)) toolbar.push_back(w->GetControl()->id);
  ASSERT_FALSE(toolbar.empty());
  for (const std::string& id : toolbar) {
    if (id == "-" || id == "_") continue;
    offered.insert(id);
    Note("PANEL_TOOLBAR " + id, Try([&] {
           if (CSPanel* widget = FindWidget(GetGuiManager()->toolbarPanel, id)) Answering(id, [&] { Click(widget); });
         }, nullptr, id));
  }
  WriteTable();
  EXPECT_TRUE(dead.empty()) << "entries that change nothing: " << ::testing::PrintToString(dead);
  EXPECT_TRUE(undoFaults.empty()) << "entries that break the undo rule:\n" << Lines(undoFaults);
  EXPECT_TRUE(unreachable.empty()) << "entries a click at their place does not reach: "
                                   << ::testing::PrintToString(unreachable);
  // What is left out on Linux is not offered.
  for (const char* id : {"SEND_VIEW_TO_EXTPAINT_BRUSH", "SEND_VIEW_TO_EXTPAINT_BUFFER",
                         "SEND_ACTIVE_TEXTURE_TO_EXTPAINT_BUFFER", "FETCH_EXTPAINT_BUFFER_TO_ACTIVE_TEXTURE", "TEST_LEAP",
                         "TEST_RAYS", "APPLY_CHILDREN_ADD", "APPLY_TO_PARENT_SUBTRACT"})
    EXPECT_FALSE(offered.count(id)) << id;
  // The panel entries and the frames strip are offered.
  for (const char* id : {"TOOLS", "OBJECT_PROPERTIES", "STATUS", "ANIMATION_FRAMES", "TOOL_GROUPS", "ANIM_REBUILD_IK"})
    EXPECT_TRUE(offered.count(id)) << id;
}

TEST_F(CommandWalker, EveryShortcutChangesSomething) {
  std::vector<AppControl*> keyed;
  for (const auto& [id, control] : GetAppCommands()->Controls())
    if (control->shortcutKey != 0) keyed.push_back(control);
  ASSERT_FALSE(keyed.empty());
  for (AppControl* control : keyed) {
    const std::string changed = Try([&] {
      Answering(control->id, [&] {
        HoldModifiers(control->shortcutCtrl == 1, control->shortcutShift == 1);
        CSWindowsGUI* gui = GetWindowsGUI();
        gui->OnKeyDown(static_cast<UINT>(control->shortcutKey), 1, 0);
        gui->OnKeyUp(static_cast<UINT>(control->shortcutKey), 1, KF_UP);
        HoldModifiers(false, false);
      });
    }, nullptr, control->id);
    Note("key " + control->shortcutText + " " + control->id, changed);
  }
  WriteTable();
  EXPECT_TRUE(dead.empty()) << "keys that change nothing: " << ::testing::PrintToString(dead);
  EXPECT_TRUE(undoFaults.empty()) << "keys that break the undo rule:\n" << Lines(undoFaults);
}

TEST_P(CommandWalkerAtSize, EveryPanelControlChangesSomething) {
  CGuiManager* manager = GetGuiManager();
  std::vector<std::string> panelIds;
  for (int i = 0; i < manager->panelTable.count; ++i)
    if (manager->panelTable.panels[i]->GetControl()) panelIds.push_back(manager->panelTable.panels[i]->GetControl()->id);
  for (const std::string& panelId : panelIds) {
    if (panelId == "MENU_MAIN" || panelId == "PANEL_TOOLBAR") continue;  // walked as menus
    FreshScene(0);
    CSPanel* panel = ShowPanel(panelId);
    ASSERT_NE(panel, nullptr) << panelId;
    ASSERT_FALSE(panel->IsHidden()) << panelId << " cannot be shown";
    std::vector<Target> targets;
    // The rows a tall tab keeps out of sight are there to click as well.
    if (auto* tab = dynamic_cast<UI::TabPanel*>(panel)) tab->ShowScrolledRows();
    CollectTargets(panel, panelId, targets, panel->GetControl());
    manager->UpdateLayout();
    for (const Target& target : targets) {
      CSPanel* shown = nullptr;
      const std::string changed = Try(
          [&] {
            if (CSPanel* widget = shown ? AtPath(shown, target.path) : nullptr)
              Answering(widget->GetControl() ? widget->GetControl()->id : "", [&] { Click(widget); });
          },
          [&] {
            shown = ShowPanel(panelId);
            if (CSPanel* widget = shown ? AtPath(shown, target.path) : nullptr) ScrollIntoView(widget);
          },
          target.name.substr(target.name.find('>') + 1));
      Note(panelId + " " + target.name.substr(target.name.find('>') + 1), changed);
    }
  }
  WriteTable();
  EXPECT_TRUE(dead.empty()) << "controls that change nothing: " << ::testing::PrintToString(dead);
  EXPECT_TRUE(undoFaults.empty()) << "controls that break the undo rule:\n" << Lines(undoFaults);
  EXPECT_TRUE(unreachable.empty()) << "controls a click at their place does not reach: "
                                   << ::testing::PrintToString(unreachable);
}

// A click and a short drag of every tool of the toolbox in the main view,
// the tool chosen with its button over the items framed: what changes the
// model is marked and one Ctrl+Z takes it back; what changes nothing of it
// leaves no mark.
TEST_F(CommandWalker, EveryToolClickAndDragIsOneUndoStepOrLeavesNoMark) {
  CSPanel* toolbox = ShowPanel("PANEL_TOOLBOX_A");
  ASSERT_NE(toolbox, nullptr);
  std::vector<std::string> tools;
  for (int row = 0; row < kToolCount; ++row) {
    const std::string& name = GetToolTable()[row].ToolID;
    if (!name.empty() && FindWidget(toolbox, name)) tools.push_back(name);
  }
  ASSERT_NE(std::find(tools.begin(), tools.end(), "MOVE"), tools.end()) << "the toolbox offers the Move tool";
  for (const std::string& tool : tools)
    for (bool drag : {false, true}) {
      const std::string changed = Try([&] { GestureInView(drag); },
                                      [&] {
                                        GetMessageRouter()->Execute("!Misc:Frame:All");
                                        CSPanel* shown = ShowPanel("PANEL_TOOLBOX_A");
                                        if (CSPanel* button = shown ? FindWidget(shown, tool) : nullptr) Click(button);
                                        app.DrawFrame();
                                      },
                                      tool);
      const std::string entry = "tool " + tool + (drag ? " drag" : " click");
      table.emplace_back(entry, changed);
      NoteUndoRule(entry, tool);
    }
  WriteTable();
  EXPECT_TRUE(undoFaults.empty()) << "tool gestures that break the undo rule:\n" << Lines(undoFaults);
}

// Every menu a person opens from the main strip lies inside the window, and
// its check entries are rows wide enough for the box and the caption.
TEST_F(CommandWalker, EveryMenuFitsTheWindowAndCheckEntriesAreCaptionedRows) {
  UINT width = 0, height = 0;
  GetBackBufferSize(width, height);
  ASSERT_GT(width, 0u);
  std::set<std::string> seen;
  std::function<void(std::vector<std::string>)> visit = [&](std::vector<std::string> path) {
    FreshScene(-1);
    CSPanel* content = OpenMenuPath(path);
    ASSERT_NE(content, nullptr) << path.back();
    CSPanel* popup = content->GetParent();
    const RECT r = popup->GetScreenRect();
    EXPECT_GE(r.left, 0) << path.back();
    EXPECT_GE(r.top, 0) << path.back();
    EXPECT_LE(r.right, static_cast<LONG>(width)) << path.back();
    EXPECT_LE(r.bottom, static_cast<LONG>(height)) << path.back();
    std::vector<std::string> subs;
    for (CSPanel* w : EntryWidgets(content)) {
      const RECT e = w->GetScreenRect();
      EXPECT_TRUE(e.left >= r.left && e.right <= r.right && e.top >= r.top && e.bottom <= r.bottom)
          << w->GetControl()->id << " lies outside its menu " << path.back();
      if (w->GetControl()->IsCheckable() && dynamic_cast<CSCheckButtonControl*>(w))
        EXPECT_GE(e.right - e.left, 2 * (e.bottom - e.top)) << w->GetControl()->id << " has no room for its caption";
      if (w->GetControl()->AsMenu() && seen.insert(w->GetControl()->id).second) subs.push_back(w->GetControl()->id);
    }
    for (const std::string& sub : subs) {
      std::vector<std::string> deeper = path;
      deeper.push_back(sub);
      visit(deeper);
    }
  };
  CSMenuPanel* strip = dynamic_cast<CSMenuPanel*>(GetGuiManager()->topMenuPanel);
  ASSERT_NE(strip, nullptr);
  for (CSPanel* w : EntryWidgets(strip->contentContainer))
    if (seen.insert(w->GetControl()->id).second) visit({w->GetControl()->id});
}

// The groups panel's eye: a stroke hides the rows in the model, and one undo
// brings them all back.
TEST_F(CommandWalker, GroupsPanelEyeStrokeHidesAndOneUndoShowsAgain) {
  FreshScene(-1);
  CGuiManager* manager = GetGuiManager();
  CSPanel* groups = nullptr;
  for (int i = 0; i < manager->panelTable.count; ++i)
    if (manager->panelTable.panels[i]->GetControl()->id == "PANEL_GROUPS") groups = manager->panelTable.panels[i];
  ASSERT_NE(groups, nullptr);
  auto* display = FindBelow<CSGroupDisplay>(groups);
  ASSERT_NE(display, nullptr);
  ASSERT_FALSE(display->IsHidden());
  const RECT r = display->GetScreenRect();
  const int row = GuiDraw::GetTextHeight();
  paneltest::LeftDrag(*display, {{r.left + 5, r.top + row / 2}, {r.left + 5, r.top + row + row / 2}});
  CScene* scene = GetScene();
  int hidden = 0;
  for (CEditItem* item : scene->items) hidden += item->TestFlag(kItemHidden) ? 1 : 0;
  EXPECT_GE(hidden, 2);
  GetMessageRouter()->Execute("!Misc:Edit:Undo");
  for (CEditItem* item : scene->items) EXPECT_FALSE(item->TestFlag(kItemHidden)) << item->properties.name;
}

// The backdrop list in a short dock, below the docks of other panels a
// person has shown: it still shows rows, and a click on a row picks that
// backdrop.
TEST_F(CommandWalker, BackdropListInAShortDockPicksTheRowClicked) {
  FreshScene(-1);
  for (const char* panelId : {"PANEL_DEBUG", "PANEL_BRUSH", "PANEL_TOOLBOX_B", "PANEL_BACKDROP"})
    ASSERT_NE(ShowPanel(panelId), nullptr) << panelId;
  CMisc* misc = GetMisc();
  for (int i = 0; i < 2; ++i) {
    CFileDialog::QueueAnswer(backdropPicture);
    GetMessageRouter()->Execute("!Misc:Backdrop:Load");
  }
  CFileDialog::ClearQueuedAnswers();
  const std::vector<CBackdrop*> backdrops = misc->GetBackdrops();
  ASSERT_EQ(backdrops.size(), 2u);
  CSPanel* panel = ShowPanel("PANEL_BACKDROP");
  auto* display = FindBelow<CSBackdropDisplay>(panel);
  ASSERT_NE(display, nullptr);
  ScrollIntoView(display);
  GetGuiManager()->UpdateLayout();
  ASSERT_FALSE(display->IsHidden()) << "the list stays out of sight in its dock";
  const RECT tab = panel->GetScreenRect(), list = display->GetScreenRect();
  EXPECT_GE(list.top, tab.top);
  EXPECT_LE(list.top + 2 * static_cast<LONG>(CBackdropListDisplay::kRowHeight), tab.bottom) << "no room for two rows";
  for (int row : {1, 0}) {
    GetMessageRouter()->Execute("!Misc:Backdrop:Deselect");
    const int y = list.top + static_cast<int>(CBackdropListDisplay::kRowHeight) * row + 7;
    const POINT at{(list.left + list.right) / 2, y};
    CSWindowsGUI* gui = GetWindowsGUI();
    gui->OnMouseMove(0, at);
    gui->OnMouseDown(0, at);
    gui->OnMouseUp(0, at);
    EXPECT_EQ(misc->GetSelectedBackdrop(), backdrops[static_cast<size_t>(row)]) << "row " << row;
  }
}

// "Single View" goes back to the last layout of several views, whichever
// entry or picker chose it; the check marks follow the layout shown.
TEST_F(CommandWalker, SingleViewReturnsToTheLastMultiViewLayout) {
  AppCommands* commands = GetAppCommands();
  CViewLayout* layout = GetViewLayout();
  const struct {
    const char* entry;
    int layoutAfter;
  } steps[] = {{"FOUR_VIEWS", 3}, {"SINGLE_VIEW", 0}, {"SINGLE_VIEW", 3}, {"SIX_VIEWS", 4},
               {"SINGLE_VIEW", 0}, {"SINGLE_VIEW", 4}, {"TWO_VIEWS_VERTICAL", 1}, {"SINGLE_VIEW", 0}};
  for (const auto& step : steps) {
    commands->Find(step.entry)->Execute();
    EXPECT_EQ(layout->layout, step.layoutAfter) << step.entry;
    for (auto [id, mode] : {std::pair{"SINGLE_VIEW", 0}, {"TWO_VIEWS_VERTICAL", 1}, {"FOUR_VIEWS", 3}, {"SIX_VIEWS", 4}})
      EXPECT_EQ(commands->Find(id)->IsChecked(), mode == step.layoutAfter) << step.entry << ", mark of " << id;
  }
  // The picker remembers with the entries: after it chose three views,
  // Single View twice comes back to three.
  SetViewLayoutCommand(2, 0);
  commands->Find("SINGLE_VIEW")->Execute();
  commands->Find("SINGLE_VIEW")->Execute();
  EXPECT_EQ(layout->layout, 2);
}

// Built-in commands no menu, panel or key offers, each with why.
const std::map<std::string, std::string> kNotOffered = {
    {"SEND_VIEW_TO_EXTPAINT_BRUSH", "the external paint program is left out on Linux"},
    {"SEND_VIEW_TO_EXTPAINT_BUFFER", "the external paint program is left out on Linux"},
    {"SEND_ACTIVE_TEXTURE_TO_EXTPAINT_BUFFER", "the external paint program is left out on Linux"},
    {"FETCH_EXTPAINT_BUFFER_TO_ACTIVE_TEXTURE", "the external paint program is left out on Linux"},
    {"TEST_LEAP", "a retired experiment that does nothing"},
    {"TEST_RAYS", "a retired experiment that does nothing"},
    {"APPLY_CHILDREN_ADD", "the paint box has no such operation"},
    {"APPLY_CHILDREN_SUBTRACT", "the paint box has no such operation"},
    {"APPLY_TO_PARENT_ADD", "the paint box has no such operation"},
    {"APPLY_TO_PARENT_SUBTRACT", "the paint box has no such operation"},
    {"SLIDER_A", "the paint colour's alpha: the colour panel shows the material's alpha there"},
    {"SLIDER_LS", "a two-way colour slider nothing builds"},
    {"SLIDER_HS", "a two-way colour slider nothing builds"},
};

TEST_F(CommandWalker, EveryBuiltinCommandIsOfferedByTheGui) {
  // What the drawn GUI offers: the widgets of every panel, every view's
  // header and the popups, and the entries of every menu they open.
  std::set<std::string> reached;
  std::vector<AppControl*> stack;
  CGuiManager* manager = GetGuiManager();
  std::function<void(CSPanel*)> widgets = [&](CSPanel* p) {
    if (!p) return;
    if (AppControl* c = p->GetControl()) stack.push_back(c);
    for (CSPanel* child : p->children) widgets(child);
  };
  // A panel's own control counts only where a menu offers it.
  for (int i = 0; i < manager->panelTable.count; ++i)
    for (CSPanel* child : manager->panelTable.panels[i]->children) widgets(child);
  if (manager->topMenuPanel && manager->topMenuPanel->GetControl()) stack.push_back(manager->topMenuPanel->GetControl());
  for (int kind = 0; kind < CViewLayout::kViewCount; ++kind) widgets(GetViewLayout()->GetView(kind));
  while (!stack.empty()) {
    AppControl* c = stack.back();
    stack.pop_back();
    if (!reached.insert(c->id).second) continue;
    if (AppMenu* menu = c->AsMenu())
      for (const AppMenu::Entry& e : menu->entries)
        if (e.control) stack.push_back(e.control);
  }
  // A panel is offered where an entry shows it.
  for (const auto& [id, control] : GetAppCommands()->Controls())
    if (auto* toggle = dynamic_cast<CCmdPanel*>(control); toggle && reached.count(id)) reached.insert(toggle->panelName);
  // The panel chooser offers panels by name, through buttons of its own.
  ASSERT_TRUE(reached.count("AUTO_PANEL_CHOOSER"));
  AutoPanelChooser chooser;
  for (CSPanel* child : chooser.children)
    if (auto* named = dynamic_cast<CSNamedButtonControl*>(child)) reached.insert(named->command);
  std::vector<std::string> unreached;
  for (const std::vector<std::string>& ids : {BuiltinTypedIds(), BuiltinPlainIds()})
    for (const std::string& id : ids) {
      AppControl* c = GetAppCommands()->Find(id);
      ASSERT_NE(c, nullptr) << id;
      // A key counts only because the shortcut walk shows that it works.
      if (!reached.count(id) && c->shortcutKey == 0 && !kNotOffered.count(id)) unreached.push_back(id);
    }
  EXPECT_TRUE(unreached.empty()) << ::testing::PrintToString(unreached);
}

}  // namespace
