// The program's built-in command controls, as tables.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

enum UndoKind : uint8_t { kUndoNone, kUndoSelection, kUndoGroup };
enum class MsgKind : uint8_t { MsgHandler, ObjMsg, CurveMsg, DynaMsg, QuadMsg, PureMsg, QuadDynaMsg, ObjDeleteMsg };

struct BuiltinMessage {
  const char* id;
  MsgKind kind;
  const char* message;
  UndoKind undo;
};

struct BuiltinNumbered {
  const char* id;
  int32_t value;
};

struct BuiltinNamed {
  const char* id;
  const char* name;
};

struct BuiltinList {
  const BuiltinNumbered* rows;
  size_t count;
};

extern const BuiltinMessage kBuiltinMessages[];
extern const size_t kBuiltinMessageCount;

// Every typed identifier, in table order, and the plain ones.
std::vector<std::string> BuiltinTypedIds();
std::vector<std::string> BuiltinPlainIds();

// The command that names the view of a kind ("EVP_FRONT" for 4); null for a
// kind outside the views.
const char* ViewCommandId(int32_t kind);
