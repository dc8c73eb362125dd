/*
 * Takes a snapshot of the running program as a map from the name of an aspect to a text, and names
 * the aspects in which two snapshots differ. The texts are made to be compared for equality, not
 * read back, so each just has to change when its aspect does. Observe gathers them from the
 * program's global objects and from files on disk; the scene, managers, editor and router must
 * exist before it is called. A caller takes one snapshot before an action and one after it, then
 * passes both to Changes.
 */
#include "tests/panels/ObservedState.h"

#include <filesystem>
#include <vector>

#include "app/AppServices.h"
#include "app/AutosaveFiles.h"
#include "app/CEditItem.h"
#include "app/CModalMgr.h"
#include "app/CSMessageRouter.h"
#include "app/CScene.h"
#include "app/CTextureLibrary.h"
#include "curves/CBiped.h"
#include "exchange/CMisc.h"
#include "gui/CGuiManager.h"
#include "gui/CViewLayout.h"
#include "gui/GuiDraw.h"
#include "gui/UIDocking.h"
#include "panels/PanelNeighbours.h"
#include "platform/mfc/CMemFile.h"
#include "platform/win32/MessageBox.h"
#include "render/CBackdrop.h"
#include "render/CEditor.h"
#include "render/CRecentPaths.h"
#include "render/SLighting.h"
#include "tests/app/AppTestSupport.h"
#include "tools/CImagePaintBox.h"
#include "tools/CSView.h"
#include "tools/CToolManager.h"

namespace paneltest {

// Two digits per byte, the high half first: the byte 0x3f gives "3f". With n = 0 nothing is read
// and the result is empty.
std::string Hex(const void* data, size_t n) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  const auto* p = static_cast<const unsigned char*>(data);
  for (size_t i = 0; i < n; ++i) {
    out += digits[p[i] >> 4];
    out += digits[p[i] & 15];
  }
  return out;
}


// The static string lives as long as the program, and the returned reference lets a caller set the
// path that Observe reads.
std::string& OpenerLog() {
  static std::string path;
  return path;
}

std::map<std::string, std::string> Observe() {
  std::map<std::string, std::string> seen;
  CScene* scene = GetScene();
  std::string model, selection;
  // Each item is written to a memory file as it would be saved, so a change to anything in its
  // chunk changes the text. The order of the items counts too: moving one within the list changes
  // "model".
  for (CEditItem* item : scene->items) {
    CMemFile file;
    item->WriteChunk(&file);
    const std::vector<BYTE> bytes = file.GetBytes();
    model += std::to_string(item->GetId()) + ":" + Hex(bytes.data(), bytes.size()) + ";";
    if (scene->IsInSelection(item)) selection += std::to_string(item->GetId()) + ",";
  }
  seen["model"] = model;
  CEditItem* selected = scene->GetSelectedItem();
  // With items 2 and 3 in the selection and 3 as the selected item this gives "2,3,/3"; with
  // nothing selected it gives "/-".
  seen["selection"] = selection + "/" + (selected ? std::to_string(selected->GetId()) : "-");
  // What Paste would put in: the copied item.
  std::string clipboard;
  if (CEditItem* copied = GetMisc()->GetClipboardItem()) {
    CMemFile file;
    copied->WriteChunk(&file);
    const std::vector<BYTE> bytes = file.GetBytes();
    clipboard = Hex(bytes.data(), bytes.size());
  }
  seen["clipboard"] = clipboard;
  // The backdrops: where each stands, which is selected, how it is located.
  std::string backdrops = std::to_string(GetMisc()->GetBackdropTargetType()) + ":";
  for (CBackdrop* b : GetMisc()->GetBackdrops())
    backdrops += Bytes(b->eye) + Bytes(b->angles) + Bytes(b->offset) + Bytes(b->scale) +
                 (b == GetMisc()->GetSelectedBackdrop() ? "*" : "") + ";";
  seen["backdrops"] = backdrops;

  CGuiManager* manager = GetGuiManager();
  std::string panels;
  // One digit per table entry, then the ids of the floating panels that are shown: three entries
  // with the second hidden and a visible panel X give "101|X".
  for (int i = 0; i < manager->panelTable.count; ++i) panels += manager->panelTable.IsPanelHidden(i) ? "0" : "1";
  for (CSDockablePanel* p : manager->floatingPanels)
    if (!p->IsHidden()) panels += "|" + (p->GetControl() ? p->GetControl()->id : std::string("?"));
  panels += manager->hideAll ? "|hidden" : "";
  seen["panels"] = panels;
  // The tabs of every dock of the side bars: a panel that leaves its dock or
  // joins one shows as a tab button more or less.
  std::string docks, scroll;
  // Each dock is a pair of brackets and each list of bars ends in "|": a list with two docks, the
  // first holding A and B, gives "(A,B,)()|". Row positions go into "scroll", so turning a tall
  // tab does not count as a change of docks.
  for (auto& list : manager->sidebars) {
    for (UI::Sidebar* bar : list)
      for (UI::TabDock* dock : bar->docks) {
        docks += "(";
        for (CSDockablePanel* tab : dock->tabs) {
          docks += (tab->GetControl() ? tab->GetControl()->id : "?") + ",";
          // How far a tall tab is turned: its rows move.
          if (auto* scrolled = dynamic_cast<UI::TabPanel*>(tab)) scroll += std::to_string(scrolled->firstRow) + ",";
        }
        docks += ")";
      }
    docks += "|";
  }
  seen["docks"] = docks;
  seen["scroll"] = scroll;

  CViewLayout* layout = GetViewLayout();
  std::string views = std::to_string(layout->layout) + ":";
  std::string cameras;
  // The kinds of the views go into "layout", their positions into "view". A view that is neither
  // 3D nor a 2D map still adds its ";", so the entries after it keep their places.
  for (int i = 0; i < layout->GetActiveCount(); ++i) {
    CSView* view = layout->GetActiveView(i);
    views += std::to_string(view->viewKind) + ",";
    if (CS3DView* view3d = view->Get3DView()) {
      const SCamera& c = view3d->Camera();
      cameras += Bytes(c.yaw) + Bytes(c.pitch) + Bytes(c.target) + Bytes(c.zoom) + Bytes(c.distance);
    } else if (auto* map = dynamic_cast<CS2DView*>(view)) {
      cameras += Bytes(map->centreU) + Bytes(map->centreV) + Bytes(map->zoom);
    }
    cameras += ";";
  }
  seen["layout"] = views;
  seen["view"] = cameras;

  seen["tool"] = std::to_string(GetToolManager()->GetSelectedTool());
  CEditor* editor = GetEditor();
  seen["options"] = Hex(CMisc::Options(), CMisc::kOptionCount) + Bytes(editor->overlayBackdrop) +
                    Bytes(editor->opaqueBackdrop) + Bytes(editor->visibleLayers) + Bytes(editor->translation) +
                    Bytes(editor->rotation) + Bytes(editor->translationUnits) + Bytes(editor->rotationUnits) +
                    Bytes(editor->rotationCentre);
  std::string paint = std::to_string(PanelNeighbours::ActiveColourType());
  // Without a paint box the text holds just the active colour type; with one, the five colours
  // follow it.
  if (CImagePaintBox* box = GetPaintBox())
    for (int t = 0; t < 5; ++t) paint += "," + std::to_string(box->GetColourOfType(t));
  seen["paint"] = paint;
  if (CImagePaintBox* box = GetPaintBox()) seen["brush"] = Bytes(box->brushes);
  seen["gui sizes"] = Bytes(GuiDraw::FontSize()) + Bytes(GuiDraw::IconSize());
  seen["lighting"] = Bytes(GetLighting().settings);
  CModalMgr* modal = GetModalMgr();
  seen["text entry"] = modal && modal->GetOwner() ? "typing" : "";
  seen["recording"] = GetMessageRouter()->IsRecording() ? "on" : "";
  CMisc* misc = GetMisc();
  // Only the number of clips is taken, so a change inside a clip does not show here.
  seen["animation"] = std::to_string(misc->GetCurrentFrame()) + "," + std::to_string(misc->GetMarkedFrame()) + "," +
                      std::to_string(misc->GetClips().size());
  // The walking biped, as fitted to the bones named after its joints.
  std::string biped;
  for (const auto& joint : GetBiped().joints) biped += Bytes(joint->headPoint) + Bytes(joint->tailPoint);
  seen["biped"] = biped;
  // The pictures the views show behind the items, and the pictures read.
  std::string backgrounds;
  for (int i = 0; i < layout->GetActiveCount(); ++i)
    if (CS3DView* view3d = layout->GetActiveView(i)->Get3DView())
      backgrounds += std::to_string(view3d->backgroundTexture) + ",";
  seen["background"] = backgrounds;
  const CTextureLibrary& library = GetTextureLibrary();
  std::string pictures;
  // A picture of 64 by 32 named wood gives "wood:64x32;". New pixels at the same size leave this
  // text as it was.
  for (int slot = 0; slot < library.GetCount(); ++slot)
    pictures += library.GetName(slot) + ":" + std::to_string(library.imageInfos[slot].Width) + "x" +
                std::to_string(library.imageInfos[slot].Height) + ";";
  seen["pictures"] = pictures;
  // The autosave file of the walker's scene as a file manager lists it: the
  // one this run writes (an earlier run's file beside it is left alone).
  std::error_code error;
  // Size and write time together show a save even when the file keeps its length. The error code
  // keeps a missing or unreadable file from throwing.
  const std::filesystem::path autosave = InUserDataFolder(GetScene()->AutosaveTarget());
  if (std::filesystem::exists(autosave, error))
    seen["autosave"] = std::to_string(std::filesystem::file_size(autosave, error)) + "," +
                       std::to_string(std::filesystem::last_write_time(autosave, error).time_since_epoch().count());
  else
    seen["autosave"] = "";
  // The model files in the user data folder, as a file manager lists them.
  std::string models;
  // If the folder cannot be opened, the iterator starts at its end and the list stays empty.
  for (const auto& entry : std::filesystem::directory_iterator(UserDataFolder(), error))
    if (entry.path().extension() == ".vrl")
      models += entry.path().filename().string() + ":" + std::to_string(entry.file_size(error)) + "," +
                std::to_string(entry.last_write_time(error).time_since_epoch().count()) + ";";
  seen["model files"] = models;
  // A box or dialog put to the person, and what the desktop was asked to open.
  seen["question"] = std::to_string(QuestionsAsked());
  seen["desktop"] = std::filesystem::exists(OpenerLog()) ? ReadWholeFile(OpenerLog()) : "";
  return seen;
}

// Walks the map in key order, so the names come out sorted: changes in tool and docks give "docks,
// tool", and equal snapshots give an empty string. Every aspect of after must be in before, as
// at() throws for a missing key; an aspect found only in before is not reported.
std::string Changes(const std::map<std::string, std::string>& before, const std::map<std::string, std::string>& after) {
  std::string out;
  for (const auto& [aspect, value] : after)
    if (before.at(aspect) != value) out += (out.empty() ? "" : ", ") + aspect;
  return out;
}
}  // namespace paneltest
