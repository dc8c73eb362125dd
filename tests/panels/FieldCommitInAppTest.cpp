// Every text field of the running program's workspace (root object, panels,
// the real modal text entry and input router) is left by a click in a view,
// as a person leaves a field: with nothing typed and with text that is no
// valid value. The commit may ask something (an empty search does); the
// box is answered and the program goes on, at the default window size and
// at 900 x 650.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "app/AppServices.h"
#include "app/CMainFrame.h"
#include "app/CModalMgr.h"
#include "app/CSMessageRouter.h"
#include "app/CScene.h"
#include "app/CVorlaApp.h"
#include "gui/CGuiManager.h"
#include "gui/CSWindowsGUI.h"
#include "panels/AppControl.h"
#include "panels/AppCommands.h"
#include "panels/EditControls.h"
#include "panels/MenuPanels.h"
#include "platform/win32/Keys.h"
#include "platform/win32/MessageBox.h"
#include "tests/app/AppTestSupport.h"
#include "tools/CSView.h"

namespace {

POINT Centre(const RECT& r) { return {(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

void CollectFields(CSPanel* panel, std::vector<CSEditTextControl*>& out) {
  if (!panel) return;
  if (auto* field = dynamic_cast<CSEditTextControl*>(panel)) out.push_back(field);
  for (CSPanel* child : panel->children) CollectFields(child, out);
}

// Whether the panel and everything above it are shown.
bool Shown(CSPanel* panel) {
  for (CSPanel* p = panel; p; p = p->GetParent())
    if (p->IsHidden() || p->HasHiddenStyle()) return false;
  return true;
}

class FieldCommitInApp : public RunningAppTest {
 protected:
  void SetUp() override {
    RunningAppTest::SetUp();
    if (HasFatalFailure()) return;
    CreateFromScriptedProfile("Lathe");
    ASSERT_FALSE(GetScene()->items.empty());
    item = GetScene()->items.back();
    Draw();
  }
  void TearDown() override {
    ClearQueuedMessageBoxAnswers();
    RunningAppTest::TearDown();
  }
  void Draw() {
    AppService::RequestFrame("test");
    app.IdleStep();
  }
  // Where a click lands in the first view shown: its middle.
  POINT InAView() {
    CViewLayout* layout = GetViewLayout();
    EXPECT_TRUE(layout && layout->GetActiveCount() > 0);
    return layout && layout->GetActiveCount() > 0 ? Centre(layout->GetActiveView(0)->GetScreenRect()) : POINT{};
  }
  void Click(POINT at) {
    CSWindowsGUI* gui = GetWindowsGUI();
    gui->OnMouseMove(0, at);
    gui->OnMouseDown(0, at);
    gui->OnMouseUp(0, at);
  }
  void Type(UINT key) {
    GetWindowsGUI()->OnKeyDown(key, 1, 0);
    GetWindowsGUI()->OnKeyUp(key, 1, 0);
  }
  // Starts typing into the field as a person does, with a click on it; a
  // field the click cannot reach here (scrolled out of its tab) takes the
  // entry as its click would give it. Then Backspace empties the text and
  // `typed` follows.
  void Enter(CSEditTextControl* field, const std::vector<UINT>& typed) {
    CModalMgr* modal = GetModalMgr();
    Click(Centre(field->GetScreenRect()));
    if (modal->GetOwner() != static_cast<IModalTextOwner*>(field)) modal->BeginTextEntry(field);
    Type(VK_BACK);
    for (UINT key : typed) Type(key);
  }
  // Every field of the panels, each panel shown in turn as its command
  // shows it; the tool bar's and the menu strip's fields, and those of
  // every menu that shows as a panel of its own (as a tool shows its
  // dialog), too. Panels are looked up afresh after each commit: a commit
  // may rebuild them.
  void CommitEveryField() {
    CGuiManager* manager = GetGuiManager();
    CPanelTable* table = &manager->panelTable;
    std::vector<std::function<std::vector<CSPanel*>()>> holders;
    for (int i = 0; i < table->count; ++i)
      holders.push_back([=] {
        GetMessageRouter()->Execute("!GUIManager:HidePanel:" + std::to_string(i) + ",0");
        return std::vector<CSPanel*>{table->Get(i)};
      });
    holders.push_back([=] {
      std::vector<CSPanel*> shown;
      manager->CollectPanels(shown, kCollectPanels | kCollectVisible);
      return shown;
    });
    for (const auto& [id, control] : GetAppCommands()->Controls())
      if (AppMenu* menu = control->AsMenu(); menu && !menu->GetPanelKind().empty() && menu->GetPanelKind() != "top")
        holders.push_back([menu] {
          ShowMenuPanel(menu, menu->GetPanelKind());
          return std::vector<CSPanel*>{FindMenuPanel(menu->GetPanelKind())};
        });
    std::set<std::string> done;
    for (const auto& show : holders) {
      for (;;) {
        GetScene()->SelectOnly(item);
        std::vector<CSEditTextControl*> fields;
        for (CSPanel* holder : show()) CollectFields(holder, fields);
        Draw();
        CSEditTextControl* field = nullptr;
        std::string id;
        for (CSEditTextControl* f : fields) {
          id = f->GetControl() ? f->GetControl()->id : "?";
          if (Shown(f) && done.insert(id + "@" + std::to_string(f->GetScreenRect().left) + "," +
                                      std::to_string(f->GetScreenRect().top)).second) {
            field = f;
            break;
          }
        }
        if (!field) break;
        ids.insert(id);
        // Nothing typed, then a text no number field can read (and no name).
        const std::vector<std::vector<UINT>> values = {{}, {VK_OEM_MINUS, VK_OEM_PERIOD, VK_OEM_MINUS}};
        for (const std::vector<UINT>& typed : values) {
          SCOPED_TRACE(id + (typed.empty() ? " left empty" : " left as \"-.-\""));
          GetScene()->SelectOnly(item);
          Draw();
          Enter(field, typed);
          const unsigned asked = QuestionsAsked();
          Click(InAView());
          if (QuestionsAsked() != asked) askedBy.insert(id);
          EXPECT_EQ(GetModalMgr()->GetOwner(), nullptr) << "the click did not end the entry";
          EXPECT_EQ(GetWindowsGUI()->capture, nullptr) << "the click left a drag behind";
          Draw();
          // The commit may have rebuilt the panel: the field is found again.
          field = nullptr;
          for (CSPanel* holder : show()) {
            std::vector<CSEditTextControl*> again;
            CollectFields(holder, again);
            for (CSEditTextControl* f : again)
              if (!field && f->GetControl() && f->GetControl()->id == id && Shown(f)) field = f;
          }
          if (!field) break;
        }
      }
    }
  }

  CEditItem* item = nullptr;
  std::set<std::string> ids, askedBy;
};

TEST_F(FieldCommitInApp, LeavingAnyFieldEmptyOrInvalidByAClickInAViewAnswersWhatItAsksAndGoesOn) {
  for (const POINT size : {POINT{CMainFrame::kDefaultWidth, CMainFrame::kDefaultHeight}, POINT{900, 650}}) {
    SCOPED_TRACE(std::to_string(size.x) + "x" + std::to_string(size.y));
    ResizeWindow(size.x, size.y);
    ids.clear();
    askedBy.clear();
    CommitEveryField();
    // The fields a person names and finds things with are among them, and
    // an empty search asks for a name.
    EXPECT_TRUE(ids.count("OBJECT_NAME")) << "the walk found no name field";
    EXPECT_TRUE(ids.count("OBJECT_SEARCH")) << "the walk found no search field";
    EXPECT_TRUE(ids.count("TRANSLATION_X")) << "the walk found no number field";
    EXPECT_TRUE(askedBy.count("OBJECT_SEARCH")) << "an empty search asked nothing";
  }
}

}  // namespace
