#include "panels/AppControl.h"

AppControl::AppControl() = default;

std::string AppControl::GetTooltipText() const {
  std::string text = !tip.empty() ? tip : !name.empty() ? name : id;
  if (!shortcutText.empty()) text += "   [ " + shortcutText + " ]";
  return text;
}

void AppControl::RunPreExecute() {
  if (preExecute) preExecute(name);
}
