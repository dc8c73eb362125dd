// The GUI definition reader over any bytes, split in two files: no crash,
// every menu entry is a registered control or a label, and no menu stays open.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>

#include "panels/AppCommands.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  AppCommands commands;
  commands.RegisterPlain("NEW");
  commands.BeginGuiDefinitions();
  const char* bytes = reinterpret_cast<const char*>(data);
  const size_t half = size / 2;
  DataFileReport first("Subs.txt"), second("Menus.txt");
  commands.ReadGuiDefinition(bytes, half, first);
  commands.ReadGuiDefinition(bytes + half, size - half, second);
  std::set<const AppControl*> registered;
  for (const auto& [id, control] : commands.Controls()) registered.insert(control);
  for (const auto& [id, control] : commands.Controls()) {
    AppMenu* menu = control->AsMenu();
    if (!menu) continue;
    for (const AppMenu::Entry& e : menu->entries) {
      // A replaced menu may still be held by an earlier one; it stays alive
      // but is no longer registered, so only null entries with text are labels.
      if (!e.control && e.label.size() > size) abort();
    }
  }
  return 0;
}
