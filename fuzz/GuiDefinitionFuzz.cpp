// The GUI definition reader over any bytes, split in two files: no crash,
// every entry is a named control or a label no longer than the input.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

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
  for (const auto& [id, control] : commands.Controls()) {
    AppMenu* menu = control->AsMenu();
    if (!menu) continue;
    for (const AppMenu::Entry& e : menu->entries) {
      if (!e.control && e.label.size() > size) abort();
      if (e.control && e.control->id.empty()) abort();
    }
  }
  return 0;
}
