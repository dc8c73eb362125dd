// Checks "AppCmds.csv" against the built-in command table and the menus of
// the GUI definition files, and writes the identifier and name table.
// Exits with 1, naming each disagreement, when a built-in command or menu has
// no row, a row names no command, or a row repeats an identifier.
//   make_command_table <data folder> <output .inl>
#include <cstdio>
#include <map>
#include <set>
#include <string>

#include "foundation/CsvReader.h"
#include "panels/AppCommands.h"
#include "panels/BuiltinCommands.h"

namespace {
std::string ReadAll(const std::string& path) {
  std::string bytes;
  if (FILE* f = std::fopen(path.c_str(), "rb")) {
    char buffer[65536];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, f)) > 0) bytes.append(buffer, got);
    std::fclose(f);
  }
  return bytes;
}

std::string Quoted(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}
}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: make_command_table <data folder> <output>\n");
    return 2;
  }
  const std::string folder = argv[1];
  int errors = 0;

  AppCommands commands;
  commands.RegisterBuiltinCommands();
  commands.BeginGuiDefinitions();
  for (const char* name : {"Subs.txt", "Panels.txt", "Docks.txt", "Menus.txt"}) {
    DataFileReport report(name);
    const std::string bytes = ReadAll(folder + "/" + name);
    if (bytes.empty()) {
      std::fprintf(stderr, "%s: missing or empty\n", name);
      ++errors;
    }
    commands.ReadGuiDefinition(bytes.data(), bytes.size(), report);
    for (const std::string& problem : report.Problems()) {
      std::fprintf(stderr, "%s\n", problem.c_str());
      ++errors;
    }
  }
  // Plain controls the definition files introduced are widget-only names; the
  // built-in ones and every menu must be described.
  std::set<std::string> described;
  for (const std::vector<std::string>& ids : {BuiltinTypedIds(), BuiltinPlainIds()}) described.insert(ids.begin(), ids.end());
  for (const auto& [id, control] : commands.Controls())
    if (control->AsMenu()) described.insert(id);

  const std::string csvPath = folder + "/AppCmds.csv";
  FILE* csv = std::fopen(csvPath.c_str(), "rb");
  if (!csv) {
    std::fprintf(stderr, "%s: cannot be opened\n", csvPath.c_str());
    return 1;
  }
  std::map<std::string, std::string> names;  // identifier -> display name
  std::string id, text;
  int row = 0, column = 0;
  for (;;) {
    text.clear();
    const int result = ReadCsvField(csv, text);
    if (column == 0 && text.empty() && (result & CSV_END_OF_FILE)) break;  // after the last line feed
    if (row > 0 && column == 0) {
      id = text;
      if (id.empty()) {
        std::fprintf(stderr, "AppCmds.csv, line %d: no identifier\n", row + 1);
        ++errors;
      } else if (names.count(id)) {
        std::fprintf(stderr, "AppCmds.csv, line %d: %s has a second row\n", row + 1, id.c_str());
        ++errors;
      } else if (!commands.Contains(id)) {
        std::fprintf(stderr, "AppCmds.csv, line %d: %s is no command of the program\n", row + 1, id.c_str());
        ++errors;
      } else {
        names[id];
      }
    } else if (row > 0 && column == 1 && names.count(id)) {
      names[id] = text;
    }
    if (result & CSV_END_OF_FILE) break;
    if (result & CSV_END_OF_ROW) {
      ++row;
      column = 0;
    } else {
      ++column;
    }
  }
  std::fclose(csv);
  for (const std::string& d : described) {
    if (!names.count(d)) {
      std::fprintf(stderr, "AppCmds.csv: %s has no row\n", d.c_str());
      ++errors;
    }
  }
  if (errors) {
    std::fprintf(stderr, "AppCmds.csv and the command table disagree (%d problems)\n", errors);
    return 1;
  }

  std::string out = "// Made by make_command_table from AppCmds.csv: identifier, display name.\n";
  for (const auto& [key, name] : names) out += "{" + Quoted(key) + ", " + Quoted(name) + "},\n";
  FILE* f = std::fopen(argv[2], "wb");
  if (!f || std::fwrite(out.data(), 1, out.size(), f) != out.size()) {
    std::fprintf(stderr, "%s cannot be written\n", argv[2]);
    if (f) std::fclose(f);
    return 1;
  }
  std::fclose(f);
  return 0;
}
