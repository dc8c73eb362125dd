// "AppCmds.csv" applied to the built-in controls: no input may crash the
// reader, and every control keeps an identifier that is registered.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "panels/AppCommands.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static AppCommands* commands = [] {
    auto* c = new AppCommands;
    c->RegisterBuiltinCommands();
    return c;
  }();
  FILE* file = fmemopen(const_cast<uint8_t*>(data), size, "rb");
  if (!file) return 0;
  DataFileReport report("AppCmds.csv");
  commands->ReadCommandCsv(file, report);
  std::fclose(file);
  for (const auto& [id, control] : commands->Controls()) {
    if (control->id != id) abort();
    if (control->shortcutKey < 0 || control->shortcutKey > 255) abort();
  }
  return 0;
}
