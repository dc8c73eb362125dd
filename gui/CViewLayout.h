// The 23 views of the application, one per view kind, the list of those that
// are shown with the fraction of the view area each covers, the six fixed
// arrangements, and the view being navigated (the only one that repaints
// while it is set).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

class CSMessageListener;
class CSPanel;
class CSView;
struct SCamera;

// One shown view of an arrangement: its kind and its fractions of the view
// area (left, top, right, bottom).
struct SViewSlot {
  int32_t kind;
  float left, top, right, bottom;
};

class CViewLayout {
 public:
  static constexpr int kMaxActive = 9;
  static constexpr int kViewCount = 23;

  CViewLayout() = default;
  ~CViewLayout();
  CViewLayout(const CViewLayout&) = delete;
  CViewLayout& operator=(const CViewLayout&) = delete;

  // Creates the 23 views in kind order, then arrangement 0.
  void CreateViews();
  // Numbers other than 1 to 5 give arrangement 0.
  void SetLayout(int layout);
  // The two kinds trade places; false (and nothing changes) when either
  // lies outside 0..22.
  bool SwitchViews(int a, int b);
  // Views of kinds 0 to 9 get the defaults of their kind again.
  void ResetViews();
  // Shows the texture-map view of a texture layer in place of the map view
  // shown, else of the side view of kind 8, else of kind 6; nothing when
  // neither is shown or a map of that layer already is.
  void ShowMapView(int layer);
  bool IsShown(int kind) const;

  // The camera of the view of kind 0; null before the views exist.
  SCamera* GetMainCamera();
  // The kind under which the layout holds the panel, -1 when it holds none.
  int IndexOfView(CSPanel* panel) const;
  std::string GetViewName(int kind);
  std::string GetViewLabel(int kind);
  // The listener of the first shown view with that name, or null.
  CSMessageListener* FindViewByName(const std::string& name);

  int GetActiveCount() const { return m_count; }
  CSView* GetActiveView(int index) const { return index >= 0 && index < m_count ? m_active[index] : nullptr; }
  CSView* GetView(int kind) const { return kind >= 0 && kind < kViewCount ? m_views[kind] : nullptr; }
  // Test seam: a view placed in a kind's slot (owned from then on).
  void SetView(int kind, CSView* view);

  CSView* navigatingView = nullptr;
  int32_t layout = 0;
  int32_t newCurveFlags = 0;  // cleared whenever a curve item takes a new curve

 private:
  CSView* m_active[kMaxActive] = {};
  int32_t m_count = 0;
  CSView* m_views[kViewCount] = {};
};

// The arrangement a layout number chooses, in the order the views are shown.
std::vector<SViewSlot> ViewArrangement(int layout);
bool IsViewKind(int kind);
