// Undo: the last 24 changes as labelled records in a ring; the newest is
// restored on request. Records hold copies (item clones, texture bytes).
#pragma once
#include <array>
#include <string>
#include <utility>
#include <vector>

#include "app/CSMessageListener.h"
#include "platform/win32/win32.h"

class CEditItem;

class CUndoState {
 public:
  virtual ~CUndoState() = default;
  virtual void Restore() = 0;
  // True when restoring would give back what the scene holds now: the edit
  // it was taken for changed nothing. Kinds that cannot tell answer false.
  virtual bool Unchanged() const { return false; }
  std::string label;
};

class CUndoEditItemCreate : public CUndoState {
 public:
  void Capture(int32_t id) { itemId = id; }
  void Restore() override;
  int32_t itemId = -1;
};

class CUndoEditItemModify : public CUndoState {
 public:
  ~CUndoEditItemModify() override;
  void Capture(CEditItem* item);
  void Restore() override;
  bool Unchanged() const override;
  CEditItem* clone = nullptr;  // owned
  int32_t itemId = -1;
};

class CUndoEditItemDelete : public CUndoEditItemModify {
 public:
  // Adds a copy of the clone to the scene at the item's old place in the
  // list; the record keeps its clone.
  void Restore() override;
  int32_t position = -1;  // in the scene's list; -1: at the end
};

// Clones of a set of items plus the id of the item that was selected.
class CUndoItemSet : public CUndoState {
 public:
  ~CUndoItemSet() override;
  std::vector<CEditItem*> clones;  // owned, in scene order
  int32_t selectedId = -1;

 protected:
  void CaptureSelectedId();
  // Adds a copy of every clone to the scene and rebuilds it.
  void AddClonesToScene();
  // Selects the saved item, rebuilds the group tree and redraws.
  void FinishRestore();
};

class CUndoGroupEdit : public CUndoItemSet {
 public:
  void Capture();
  void Restore() override;
  // The scene holds the same items in the same order, each as copied.
  bool Unchanged() const override;
};

class CUndoSelectionDelete : public CUndoItemSet {
 public:
  void Capture();
  // The items come back at their places in the scene's list.
  void Restore() override;
  int32_t replacedById = -1;  // the item made from them, taken away again
  std::vector<int32_t> listOrder;  // the ids of every scene item at capture
};

class CUndoSceneGraph : public CUndoState {
 public:
  void Capture();
  void Restore() override;
  std::vector<std::pair<int32_t, int32_t>> parents;  // (item id, parent id)
};

// The hidden and frozen flags of every item: showing, hiding and freezing
// change nothing else, so nothing else is copied.
class CUndoItemFlags : public CUndoState {
 public:
  static constexpr DWORD kMask = 64 | 256;
  void Capture();
  void Restore() override;
  std::vector<std::pair<int32_t, DWORD>> flags;  // (item id, flag bits of the mask)
};

class CUndoSelectionModify : public CUndoState {
 public:
  ~CUndoSelectionModify() override;
  void Capture();
  // Each item back, then the selection as it was: restoring an item selects
  // only that one, which would leave a parent's child or the last of
  // several items selected (and the gizmo on it).
  void Restore() override;
  bool Unchanged() const override;
  std::vector<CUndoEditItemModify*> records;  // owned
  std::vector<int32_t> selectedIds;           // in selection order, the active one last
};

// Copies of only the items a command changes or takes out, with the list
// order, parents and selection of the whole scene: restoring takes away what
// the command added and puts every copied item back in its place.
class CUndoSceneChange : public CUndoState {
 public:
  ~CUndoSceneChange() override;
  void Capture(const std::vector<CEditItem*>& changed);
  void Restore() override;
  // The same items with the same parents in the same order, and each copied
  // item as it was copied.
  bool Unchanged() const override;
  std::vector<std::pair<int32_t, int32_t>> order;  // (item id, parent id) in list order
  std::vector<int32_t> selectedIds;                // in selection order
  std::vector<CEditItem*> clones;                  // owned
};

// Several records taken by one command, restored newest first.
class CUndoCompound : public CUndoState {
 public:
  ~CUndoCompound() override;
  void Restore() override;
  bool Unchanged() const override;
  std::vector<CUndoState*> parts;  // owned, oldest first
};

class CUndoTextureModify : public CUndoState {
 public:
  void SetData(int slot, const BYTE* bytes, DWORD count);
  void Restore() override;
  std::vector<BYTE> bytes;
  DWORD byteCount = 0;
  int32_t textureSlot = -1;
};

class CUndoManager : public CSMessageListener {
 public:
  static constexpr int kSlots = 24;

  // The first manager made is the one published through GetUndoManager.
  CUndoManager();
  ~CUndoManager() override;

  int OnMessage(const std::string& command, const std::string& argument) override;
  std::string GetName() override { return "UndoManager"; }

  void SaveSelectedItem(const std::string& label);
  void SaveItemCreate(int32_t itemId);
  void SaveItemDelete(CEditItem* item, const std::string& label, int32_t position = -1);
  void SaveItemModify(CEditItem* item, const std::string& label);
  void SaveSceneGraph(const std::string& label);
  void SaveSelectionDelete(const std::string& label, int32_t replacedById = -1);
  void SaveTexture(int slot, const BYTE* bytes, DWORD count, const std::string& label);
  // A record of every selected item and the items inside selected groups.
  void SaveSelection(const std::string& label);
  // Takes the record (none only marks the model changed).
  void Push(CUndoState* record, const std::string& label);
  // Takes a record captured before an edit: pushed when the edit changed
  // what it holds, else deleted, so that an edit that changes nothing leaves
  // neither a step nor the changed mark.
  void PushIfChanged(CUndoState* record, const std::string& label);
  // A record taken at the start of a drag, held back until the drag changes
  // something: CommitHeld pushes it then, and SettleHeld at the drag's end
  // pushes it when the drag changed what it holds, as one step with what
  // the drag pushed meanwhile; a drag that changes nothing leaves no step.
  // The next hold, undo or clear drops it.
  void Hold(CUndoState* record, const std::string& label);
  void CommitHeld();
  void SettleHeld();
  bool HasHeld() const { return m_held != nullptr; }
  // Records pushed while a step is open make one entry, under the label of
  // the first: one command, one Ctrl+Z. Steps nest; the outermost counts.
  // While a session is recorded the step opens and closes with bus lines,
  // so that it replays as one entry too.
  class Step {
   public:
    Step();
    ~Step();
    Step(const Step&) = delete;
    Step& operator=(const Step&) = delete;

   private:
    bool m_recorded = false;
  };
  void Undo();
  // Closes one level of the open step.
  void EndStep();
  // Deletes every record; count and index keep their values.
  void Clear();

  std::string GetUndoText() const;
  std::string DescribeStates() const;
  // One line per slot: text, position and colour, as DrawStates shows them.
  struct StateLine {
    std::string text;
    int x, y;
    DWORD colour;
  };
  std::vector<StateLine> StateLines() const;
  void DrawStates() const;

  int GetCount() const { return m_count; }
  int GetIndex() const { return m_index; }
  const CUndoState* GetState(int slot) const { return (slot >= 0 && slot < kSlots) ? m_states[slot] : nullptr; }

 private:
  std::array<CUndoState*, kSlots> m_states{};
  int32_t m_stepDepth = 0;
  CUndoCompound* m_openStep = nullptr;  // in the ring while a step is open
  CUndoState* m_held = nullptr;         // owned, see Hold
  std::string m_heldLabel;
  int32_t m_pushesSinceHold = 0;
  void DropHeld();
  int32_t m_count = 0;
  int32_t m_index = 0;
};

CUndoManager* GetUndoManager();

// Set by every push, read and cleared by the autosave check.
bool IsAutosavePending();
void SetAutosavePending(bool pending);
