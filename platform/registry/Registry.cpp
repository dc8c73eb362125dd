/*
 * Provides the Win32 registry calls over a tree of named keys in memory, backed by one text file.
 * Apart from RegCloseKey, the calls that take a key go through WithKey, which locks the store,
 * loads the file on first use and checks the handle. Calls that change the tree rewrite the whole
 * file before they return. A handle shares ownership of its node, so a deleted key stays in
 * memory, marked as deleted, until its last handle is closed.
 */
#include "platform/registry/Registry.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <unordered_set>
#include <vector>

struct HKEY__;

namespace {

// Both name limits are applied when a name is created and again when the file is loaded, so a name
// accepted by one is not refused by the other.
const size_t kMaxKeyNameLength = 255;
const size_t kMaxValueNameLength = 16383;
// Levels below a root; a deeper tree from a damaged file would exhaust the
// stack of the recursive save and clean-up.
const size_t kMaxKeyDepth = 512;

// data holds the raw bytes as the caller gave them, including a text's terminating NUL if there
// was one. An empty name stands for the key's unnamed value.
struct RegValue {
  std::string name;
  DWORD type = REG_NONE;
  std::vector<BYTE> data;
};

// deleted matters only for handles still open on a node already taken out of its parent; Resolve
// refuses them.
struct RegNode {
  std::string name;
  bool deleted = false;
  std::vector<std::shared_ptr<RegNode>> children;  // kept in case-blind name order
  std::vector<RegValue> values;                    // kept in the order of creation
};

// Folds ASCII letters only and compares bytes as unsigned; a name sorts before a longer one that
// starts with it, as "Ab" before "abc". This order decides the index that RegEnumKeyEx sees.
int CompareNoCase(const std::string& a, const std::string& b) {
  size_t n = a.size() < b.size() ? a.size() : b.size();
  for (size_t i = 0; i < n; ++i) {
    int ca = (unsigned char)a[i], cb = (unsigned char)b[i];
    if (ca >= 'A' && ca <= 'Z') ca += 32;
    if (cb >= 'A' && cb <= 'Z') cb += 32;
    if (ca != cb) return ca < cb ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

// The order is fixed: entry i belongs to roots[i] and to the predefined handle 0x80000000 + i. The
// names also begin the key lines in the file, where LoadStore compares them with case.
const char* const kRootNames[3] = {"HKEY_CLASSES_ROOT", "HKEY_CURRENT_USER", "HKEY_LOCAL_MACHINE"};

}  // namespace

// What an HKEY from create or open points to. access is the mask asked for at that time, and later
// calls are checked against it.
struct HKEY__ {
  std::shared_ptr<RegNode> node;
  REGSAM access = 0;
};

namespace {

// lock guards all the other members. handles lists the live handles, so an unknown or closed one
// can be refused without reading through its pointer.
struct RegStore {
  std::recursive_mutex lock;
  bool loaded = false;
  std::shared_ptr<RegNode> roots[3];
  std::unordered_set<HKEY__*> handles;
};

RegStore& Store() {
  // Built on first use, so the registry also works when called from the constructors of other
  // static objects.
  static RegStore store;
  return store;
}

std::string StoreFolder() {
  const char* xdg = getenv("XDG_CONFIG_HOME");
  std::string base;
  // The XDG rules ask for an absolute path, so a relative one is passed over in favour of HOME,
  // and the current folder serves if HOME is unset or empty.
  if (xdg && xdg[0] == '/') {
    base = xdg;
  } else {
    const char* home = getenv("HOME");
    base = std::string(home && home[0] ? home : ".") + "/.config";
  }
  return base + "/vorla3d";
}

void MakeFolders(const std::string& path) {
  // Makes each parent in turn: "/a/b" gives "/a" at i = 2 and "/a/b" at i = 4. Starting at 1 skips
  // the leading slash. Results are ignored because the folders usually exist; a real failure shows
  // when SaveStore opens its file.
  for (size_t i = 1; i <= path.size(); ++i) {
    if (i == path.size() || path[i] == '/') mkdir(path.substr(0, i).c_str(), 0700);
  }
}

// Names and texts are written with %HH for bytes that would break a line.
bool NeedsEscape(unsigned char c) {
  return c < 0x20 || c >= 0x7F || c == '%' || c == '"' || c == '\\' || c == '[' || c == ']';
}

std::string Escape(const std::string& s) {
  static const char hex[] = "0123456789ABCDEF";
  std::string out;
  // The unsigned type keeps c >> 4 within 0 to 15 for bytes above 127. For example, "50%" becomes
  // "50%25".
  for (unsigned char c : s) {
    if (NeedsEscape(c)) {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    } else {
      out += (char)c;
    }
  }
  return out;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool Unescape(const std::string& s, std::string& out) {
  out.clear();
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '%') {
      out += s[i];
      continue;
    }
    // Both digits must be present: "%4" is refused, while "%41" gives 'A'. On failure out holds
    // only part of the text.
    if (i + 2 >= s.size()) return false;
    int hi = HexDigit(s[i + 1]), lo = HexDigit(s[i + 2]);
    if (hi < 0 || lo < 0) return false;
    out += (char)(hi * 16 + lo);
    i += 2;
  }
  return true;
}

std::shared_ptr<RegNode> FindChild(const RegNode& node, const std::string& name) {
  for (const auto& c : node.children)
    if (CompareNoCase(c->name, name) == 0) return c;
  return nullptr;
}

// Inserts before the first sibling that does not sort lower, which keeps children in order. It
// does not look for an equal name, so callers must have tried FindChild first.
std::shared_ptr<RegNode> AddChild(RegNode& node, const std::string& name) {
  auto child = std::make_shared<RegNode>();
  child->name = name;
  auto it = node.children.begin();
  while (it != node.children.end() && CompareNoCase((*it)->name, name) < 0) ++it;
  node.children.insert(it, child);
  return child;
}

// A null name means the unnamed value. The pointer goes into node.values and is void once a value
// is added or erased.
RegValue* FindValue(RegNode& node, const char* name) {
  std::string n = name ? name : "";
  for (auto& v : node.values)
    if (CompareNoCase(v.name, n) == 0) return &v;
  return nullptr;
}

// Splits a key path at backslashes; empty components are passed over.
bool SplitPath(const char* path, std::vector<std::string>& parts) {
  parts.clear();
  // No path means no components, which callers take as the key itself.
  if (!path) return true;
  std::string cur;
  // The loop also handles the terminating NUL, so the last component is stored like the others.
  for (const char* p = path;; ++p) {
    if (*p == '\\' || *p == 0) {
      if (!cur.empty()) {
        if (cur.size() > kMaxKeyNameLength) return false;
        parts.push_back(cur);
      }
      cur.clear();
      if (*p == 0) break;
    } else {
      cur += *p;
    }
  }
  return true;
}

void WriteNode(FILE* f, const RegNode& node, const std::string& path, bool isRoot) {
  // A key without values still gets its line, or it would be lost on reload. Roots are made by
  // LoadStore anyway and need a line only for their values.
  if (!isRoot || !node.values.empty()) {
    fprintf(f, "[%s]\n", path.c_str());
    for (const auto& v : node.values) {
      fprintf(f, "\"%s\"=", Escape(v.name).c_str());
      size_t n = v.data.size();
      // The sz form drops the final NUL and the loader puts it back, so it fits only text with
      // exactly one NUL, at the end. Other REG_SZ data goes out as hex to come back byte for byte.
      bool plainText = v.type == REG_SZ && n > 0 && v.data[n - 1] == 0 &&
                       memchr(v.data.data(), 0, n - 1) == nullptr;
      if (plainText) {
        fprintf(f, "sz:\"%s\"\n", Escape(std::string((const char*)v.data.data(), n - 1)).c_str());
      } else if (v.type == REG_DWORD && n == 4) {
        // Put together low byte first, whatever the byte order of the machine: 01 00 00 00 is
        // written as 00000001.
        DWORD d = (DWORD)v.data[0] | ((DWORD)v.data[1] << 8) | ((DWORD)v.data[2] << 16) | ((DWORD)v.data[3] << 24);
        fprintf(f, "dword:%08x\n", d);
      } else {
        fprintf(f, "hex(%u):", (unsigned)v.type);
        for (size_t i = 0; i < n; ++i) fprintf(f, i ? ",%02x" : "%02x", v.data[i]);
        fputc('\n', f);
      }
    }
  }
  // Child names are escaped before they join the path, so every backslash in a key line is a
  // separator.
  for (const auto& c : node.children) WriteNode(f, *c, path + "\\" + Escape(c->name), false);
}

// Writes a complete new file beside the old one and renames it into place, so a reader finds
// either the old store or the new one, never half of one. The caller holds the lock.
void SaveStore(RegStore& s) {
  std::string folder = StoreFolder();
  MakeFolders(folder);
  std::string path = folder + "/registry.txt";
  std::string temp = path + ".tmp" + std::to_string((long long)getpid());
  FILE* f = fopen(temp.c_str(), "wb");
  if (!f) return;
  // LoadStore passes over this line, as it starts with neither '[' nor a quote.
  fprintf(f, "; Vorla 3D registry\n");
  for (int r = 0; r < 3; ++r) WriteNode(f, *s.roots[r], kRootNames[r], true);
  // fflush hands the data to the system and fsync puts it on the disk; both must come before the
  // rename replaces the old file.
  bool ok = fflush(f) == 0 && fsync(fileno(f)) == 0;
  // fclose stands first so that it runs even when ok is already false.
  ok = (fclose(f) == 0) && ok;
  if (!ok || rename(temp.c_str(), path.c_str()) != 0) remove(temp.c_str());
}

// Takes pairs of digits with single commas between them, such as "01,ff". Empty text is valid and
// gives no bytes, which is how WriteNode stores a value without data; a trailing comma is refused.
bool ParseHexBytes(const std::string& s, std::vector<BYTE>& out) {
  out.clear();
  size_t i = 0;
  while (i < s.size()) {
    if (i + 1 >= s.size()) return false;
    int hi = HexDigit(s[i]), lo = HexDigit(s[i + 1]);
    if (hi < 0 || lo < 0) return false;
    out.push_back((BYTE)(hi * 16 + lo));
    i += 2;
    if (i < s.size()) {
      if (s[i] != ',') return false;
      ++i;
      if (i == s.size()) return false;
    }
  }
  return true;
}

// A value line: "name"=sz:"text" | dword:hhhhhhhh | hex(type):hh,hh,...
bool ParseValueLine(const std::string& line, RegValue& v) {
  if (line.size() < 3 || line[0] != '"') return false;
  // Quotes within a name are written as %22, so the next quote always ends the name.
  size_t close = line.find('"', 1);
  if (close == std::string::npos || close + 1 >= line.size() || line[close + 1] != '=') return false;
  // Names are C strings in every call: one holding a NUL could never be named.
  if (!Unescape(line.substr(1, close - 1), v.name) || v.name.size() > kMaxValueNameLength ||
      v.name.find('\0') != std::string::npos)
    return false;
  std::string rest = line.substr(close + 2);
  if (rest.compare(0, 4, "sz:\"") == 0) {
    // The length check keeps the opening quote from also passing as the closing one. The 5
    // characters taken off below are sz:" and the final quote, so sz:"ab" leaves 2.
    if (rest.size() < 5 || rest.back() != '"') return false;
    std::string text;
    if (!Unescape(rest.substr(4, rest.size() - 5), text)) return false;
    v.type = REG_SZ;
    v.data.assign(text.begin(), text.end());
    v.data.push_back(0);
    return true;
  }
  if (rest.compare(0, 6, "dword:") == 0) {
    std::string digits = rest.substr(6);
    if (digits.size() != 8) return false;
    DWORD d = 0;
    for (char c : digits) {
      int h = HexDigit(c);
      if (h < 0) return false;
      d = d * 16 + (DWORD)h;
    }
    v.type = REG_DWORD;
    v.data = {(BYTE)d, (BYTE)(d >> 8), (BYTE)(d >> 16), (BYTE)(d >> 24)};
    return true;
  }
  if (rest.compare(0, 4, "hex(") == 0) {
    size_t end = rest.find("):");
    // Digits start at 4, so this demands 1 to 10 of them. Ten digits cannot overflow the 64-bit
    // type, and the 32-bit limit is checked after the loop.
    if (end == std::string::npos || end == 4 || end > 14) return false;
    unsigned long long type = 0;
    for (size_t i = 4; i < end; ++i) {
      if (rest[i] < '0' || rest[i] > '9') return false;
      type = type * 10 + (unsigned)(rest[i] - '0');
    }
    if (type > 0xFFFFFFFFull) return false;
    v.type = (DWORD)type;
    return ParseHexBytes(rest.substr(end + 2), v.data);
  }
  return false;
}

// Reads what is sound of the file: a line that does not parse is passed
// over, values before the first sound key line are dropped.
void LoadStore(RegStore& s) {
  for (int r = 0; r < 3; ++r) {
    s.roots[r] = std::make_shared<RegNode>();
    s.roots[r]->name = kRootNames[r];
  }
  // Set before the file is opened, so a missing file means an empty store and is not looked for
  // again on every call.
  s.loaded = true;
  FILE* f = fopen((StoreFolder() + "/registry.txt").c_str(), "rb");
  if (!f) return;
  std::shared_ptr<RegNode> current;
  std::string line;
  std::vector<std::string> parts;
  for (;;) {
    int c = fgetc(f);
    // The end of the file also ends a line, so a last line without '\n' is still parsed.
    if (c != EOF && c != '\n') {
      line += (char)c;
      continue;
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty() && line[0] == '[') {
      // Cleared before the key line is checked, so values below an unsound line are dropped rather
      // than added to the key before it.
      current = nullptr;
      if (line.back() == ']') {
        std::string body = line.substr(1, line.size() - 2);
        std::vector<std::string> comps;
        size_t start = 0;
        for (;;) {
          // Split first and unescape afterwards: an escaped backslash must not act as a separator.
          size_t p = body.find('\\', start);
          comps.push_back(body.substr(start, p == std::string::npos ? std::string::npos : p - start));
          if (p == std::string::npos) break;
          start = p + 1;
        }
        int root = -1;
        for (int r = 0; r < 3; ++r)
          if (comps[0] == kRootNames[r]) root = r;
        bool sound = root >= 0 && comps.size() - 1 <= kMaxKeyDepth;
        parts.clear();
        for (size_t i = 1; sound && i < comps.size(); ++i) {
          std::string name;
          // SplitPath can never produce an empty name or one with a backslash or NUL, so such a
          // key could not be reached by any call.
          sound = Unescape(comps[i], name) && !name.empty() && name.size() <= kMaxKeyNameLength &&
                  name.find('\\') == std::string::npos && name.find('\0') == std::string::npos;
          parts.push_back(name);
        }
        // The tree is touched only after the whole path has passed, so a bad component leaves no
        // half-made branch.
        if (sound) {
          current = s.roots[root];
          for (const auto& p : parts) {
            auto child = FindChild(*current, p);
            current = child ? child : AddChild(*current, p);
          }
        }
      }
    } else if (!line.empty() && line[0] == '"' && current) {
      RegValue v;
      if (ParseValueLine(line, v)) {
        // A repeated name, compared without case, replaces the earlier value in its place.
        RegValue* old = FindValue(*current, v.name.c_str());
        if (old)
          *old = v;
        else
          current->values.push_back(v);
      }
    }
    line.clear();
    if (c == EOF) break;
  }
  fclose(f);
}

// The caller must hold the lock, as loading fills the shared roots.
RegStore& LoadedStore() {
  RegStore& s = Store();
  if (!s.loaded) LoadStore(s);
  return s;
}

// The node behind a handle (the store lock is held by the caller).
LONG Resolve(RegStore& s, HKEY key, RegNode*& node, REGSAM& access) {
  uintptr_t v = (uintptr_t)key;
  // The roots are fixed numbers rather than pointers: 0x80000001 selects roots[1]. They carry full
  // access and must never be dereferenced.
  if (v >= 0x80000000u && v <= 0x80000002u) {
    node = s.roots[v - 0x80000000u].get();
    access = KEY_ALL_ACCESS;
    return ERROR_SUCCESS;
  }
  // Membership is tested before key is read, since a closed handle points to freed memory.
  if (!key || s.handles.find(key) == s.handles.end()) return ERROR_INVALID_HANDLE;
  if (key->node->deleted) return ERROR_KEY_DELETED;
  node = key->node.get();
  access = key->access;
  return ERROR_SUCCESS;
}

// Gives the owning pointer that a new handle needs, where WithKey passes only a reference. Valid
// only for a key that Resolve has accepted.
std::shared_ptr<RegNode> SharedOf(RegStore& s, HKEY key) {
  uintptr_t v = (uintptr_t)key;
  if (v >= 0x80000000u && v <= 0x80000002u) return s.roots[v - 0x80000000u];
  return key->node;
}

// The handle lives until RegCloseKey or RegistryReload deletes it.
HKEY NewHandle(RegStore& s, const std::shared_ptr<RegNode>& node, REGSAM access) {
  HKEY h = new HKEY__;
  h->node = node;
  h->access = access;
  s.handles.insert(h);
  return h;
}

// On entry *cch counts the room including the NUL, on success the length without it: "Run" needs 4
// and returns 3. If the room is too small, *cch is left as it was.
LONG CopyName(const std::string& name, LPSTR out, DWORD* cch) {
  if (!out || !cch) return ERROR_INVALID_PARAMETER;
  if (name.size() + 1 > *cch) return ERROR_MORE_DATA;
  memcpy(out, name.c_str(), name.size() + 1);
  *cch = (DWORD)name.size();
  return ERROR_SUCCESS;
}

// Without a data buffer this only reports type and size, so a caller can ask first and allocate
// then. A buffer that is too small gets no bytes, but *cb receives the size needed.
LONG CopyData(const RegValue& v, DWORD* type, BYTE* data, DWORD* cb) {
  if (type) *type = v.type;
  if (data && !cb) return ERROR_INVALID_PARAMETER;
  if (cb) {
    DWORD size = (DWORD)v.data.size();
    if (data) {
      if (*cb < size) {
        *cb = size;
        return ERROR_MORE_DATA;
      }
      if (size) memcpy(data, v.data.data(), size);
    }
    *cb = size;
  }
  return ERROR_SUCCESS;
}

// Runs `body` under the store lock on the key behind `key`, once the handle
// is known to be valid and to carry the `needed` access rights.
template <typename Body>
LONG WithKey(HKEY key, REGSAM needed, Body body) {
  RegStore& s = Store();
  std::lock_guard<std::recursive_mutex> g(s.lock);
  LoadedStore();
  RegNode* node;
  REGSAM access;
  LONG rc = Resolve(s, key, node, access);
  if (rc != ERROR_SUCCESS) return rc;
  // All the needed bits must be present; 0 asks for none. The lock stays held while body runs, so
  // a change and its save are one step to other threads.
  if ((access & needed) != needed) return ERROR_ACCESS_DENIED;
  return body(s, *node, access);
}

}  // namespace

std::string RegistryFilePath() { return StoreFolder() + "/registry.txt"; }

// Frees every open handle and forgets the tree; the next call through WithKey reads the file
// again. Handles obtained earlier are invalid from here on.
void RegistryReload() {
  RegStore& s = Store();
  std::lock_guard<std::recursive_mutex> g(s.lock);
  for (HKEY h : s.handles) delete h;
  s.handles.clear();
  for (auto& r : s.roots) r = nullptr;
  s.loaded = false;
}

LONG RegCreateKeyEx(HKEY hKey, LPCSTR lpSubKey, DWORD, LPSTR, DWORD, REGSAM samDesired, const SECURITY_ATTRIBUTES*,
                    PHKEY phkResult, DWORD* lpdwDisposition) {
  if (!phkResult) return ERROR_INVALID_PARAMETER;
  std::vector<std::string> parts;
  if (!SplitPath(lpSubKey, parts)) return ERROR_INVALID_PARAMETER;
  return WithKey(hKey, 0, [&](RegStore& s, RegNode& node, REGSAM access) {
    // With no components the loop is skipped and the caller gets a second handle to the same key.
    std::shared_ptr<RegNode> cur = SharedOf(s, hKey);
    bool created = false;
    for (const auto& p : parts) {
      auto child = FindChild(*cur, p);
      if (!child) {
        if (!(access & KEY_CREATE_SUB_KEY) && cur.get() == &node) return ERROR_ACCESS_DENIED;
        child = AddChild(*cur, p);
        created = true;
      }
      cur = child;
    }
    // One save covers all the levels added by this call; merely opening existing keys writes
    // nothing.
    if (created) SaveStore(s);
    *phkResult = NewHandle(s, cur, samDesired);
    if (lpdwDisposition) *lpdwDisposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
    return ERROR_SUCCESS;
  });
}

LONG RegOpenKeyEx(HKEY hKey, LPCSTR lpSubKey, DWORD, REGSAM samDesired, PHKEY phkResult) {
  if (!phkResult) return ERROR_INVALID_PARAMETER;
  std::vector<std::string> parts;
  if (!SplitPath(lpSubKey, parts)) return ERROR_INVALID_PARAMETER;
  return WithKey(hKey, 0, [&](RegStore& s, RegNode&, REGSAM) {
    std::shared_ptr<RegNode> cur = SharedOf(s, hKey);
    for (const auto& p : parts) {
      cur = FindChild(*cur, p);
      // A missing component ends the walk with *phkResult untouched, and nothing is created.
      if (!cur) return ERROR_FILE_NOT_FOUND;
    }
    *phkResult = NewHandle(s, cur, samDesired);
    return ERROR_SUCCESS;
  });
}

LONG RegCloseKey(HKEY hKey) {
  uintptr_t v = (uintptr_t)hKey;
  // Roots are not in the handle table and own nothing, so closing them simply succeeds.
  if (v >= 0x80000000u && v <= 0x80000002u) return ERROR_SUCCESS;
  RegStore& s = Store();
  std::lock_guard<std::recursive_mutex> g(s.lock);
  // Looked up directly rather than through Resolve, which would refuse the handle of a deleted key
  // and so keep it from being freed.
  auto it = s.handles.find(hKey);
  if (it == s.handles.end()) return ERROR_INVALID_HANDLE;
  s.handles.erase(it);
  delete hKey;
  return ERROR_SUCCESS;
}

LONG RegSetValueEx(HKEY hKey, LPCSTR lpValueName, DWORD, DWORD dwType, const BYTE* lpData, DWORD cbData) {
  if (!lpData && cbData) return ERROR_INVALID_PARAMETER;
  if (lpValueName && strlen(lpValueName) > kMaxValueNameLength) return ERROR_INVALID_PARAMETER;
  return WithKey(hKey, KEY_SET_VALUE, [&](RegStore& s, RegNode& node, REGSAM) {
    // An existing value keeps its place and the spelling of its name; only type and data change.
    RegValue* v = FindValue(node, lpValueName);
    if (!v) {
      node.values.emplace_back();
      v = &node.values.back();
      v->name = lpValueName ? lpValueName : "";
    }
    v->type = dwType;
    v->data.assign(lpData, lpData + cbData);
    SaveStore(s);
    return ERROR_SUCCESS;
  });
}

LONG RegQueryValueEx(HKEY hKey, LPCSTR lpValueName, DWORD*, DWORD* lpType, BYTE* lpData, DWORD* lpcbData) {
  return WithKey(hKey, KEY_QUERY_VALUE, [&](RegStore&, RegNode& node, REGSAM) {
    RegValue* v = FindValue(node, lpValueName);
    if (!v) return ERROR_FILE_NOT_FOUND;
    return CopyData(*v, lpType, lpData, lpcbData);
  });
}

LONG RegEnumKeyEx(HKEY hKey, DWORD dwIndex, LPSTR lpName, DWORD* lpcchName, DWORD*, LPSTR lpClass, DWORD* lpcchClass,
                  FILETIME* lpftLastWriteTime) {
  return WithKey(hKey, KEY_ENUMERATE_SUB_KEYS, [&](RegStore&, RegNode& node, REGSAM) {
    // The index is a position in name order, so it shifts when keys come or go: after index 0 of
    // a, b, c is deleted, b is at 0.
    if (dwIndex >= node.children.size()) return ERROR_NO_MORE_ITEMS;
    LONG rc = CopyName(node.children[dwIndex]->name, lpName, lpcchName);
    if (rc != ERROR_SUCCESS) return rc;
    // Neither class nor write time is stored, so they are reported as empty and zero.
    if (lpClass && lpcchClass && *lpcchClass > 0) lpClass[0] = 0;
    if (lpcchClass) *lpcchClass = 0;
    if (lpftLastWriteTime) *lpftLastWriteTime = FILETIME{0, 0};
    return ERROR_SUCCESS;
  });
}

LONG RegEnumValue(HKEY hKey, DWORD dwIndex, LPSTR lpValueName, DWORD* lpcchValueName, DWORD*, DWORD* lpType,
                  BYTE* lpData, DWORD* lpcbData) {
  return WithKey(hKey, KEY_QUERY_VALUE, [&](RegStore&, RegNode& node, REGSAM) {
    if (dwIndex >= node.values.size()) return ERROR_NO_MORE_ITEMS;
    const RegValue& v = node.values[dwIndex];
    // The name is copied before the data. If CopyData then returns ERROR_MORE_DATA,
    // *lpcchValueName already holds the length, and the caller must set it to the buffer size
    // again before a retry.
    LONG rc = CopyName(v.name, lpValueName, lpcchValueName);
    if (rc != ERROR_SUCCESS) return rc;
    return CopyData(v, lpType, lpData, lpcbData);
  });
}

LONG RegDeleteKey(HKEY hKey, LPCSTR lpSubKey) {
  if (!lpSubKey || !lpSubKey[0]) return ERROR_INVALID_PARAMETER;
  std::vector<std::string> parts;
  // At least one component is required, so neither the key behind hKey nor a root can be deleted
  // through itself.
  if (!SplitPath(lpSubKey, parts) || parts.empty()) return ERROR_INVALID_PARAMETER;
  return WithKey(hKey, 0, [&](RegStore& s, RegNode&, REGSAM) {
    std::shared_ptr<RegNode> parent = SharedOf(s, hKey);
    // Stops one component short, at the parent, because the last key has to be removed from its
    // parent's list.
    for (size_t i = 0; i + 1 < parts.size(); ++i) {
      parent = FindChild(*parent, parts[i]);
      if (!parent) return ERROR_FILE_NOT_FOUND;
    }
    auto target = FindChild(*parent, parts.back());
    if (!target) return ERROR_FILE_NOT_FOUND;
    // Only a key without subkeys can go.
    if (!target->children.empty()) return ERROR_ACCESS_DENIED;
    // Handles still open on the key share this node and get ERROR_KEY_DELETED from now on;
    // creating the same name again makes a new node.
    target->deleted = true;
    auto& siblings = parent->children;
    siblings.erase(std::find(siblings.begin(), siblings.end(), target));
    SaveStore(s);
    return ERROR_SUCCESS;
  });
}

LONG RegDeleteValue(HKEY hKey, LPCSTR lpValueName) {
  return WithKey(hKey, KEY_SET_VALUE, [&](RegStore& s, RegNode& node, REGSAM) {
    RegValue* v = FindValue(node, lpValueName);
    if (!v) return ERROR_FILE_NOT_FOUND;
    // FindValue returns a pointer into the vector, so the difference from data() is the element's
    // index.
    node.values.erase(node.values.begin() + (v - node.values.data()));
    SaveStore(s);
    return ERROR_SUCCESS;
  });
}
