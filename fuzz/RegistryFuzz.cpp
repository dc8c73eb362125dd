// The registry stand-in's file loader: the input becomes the registry file
// under a private XDG_CONFIG_HOME. The loaded tree is walked, written back by
// a change that is undone, and read again: the second reading must give the
// same tree.
#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/FuzzInput.h"
#include "platform/registry/Registry.h"

namespace {

// One line per key and per value, in enumeration order.
void Dump(HKEY key, const std::string& path, std::string& out, int depth) {
  if (depth > 300) abort();  // nesting beyond what a file line can name
  std::vector<char> name(20000);
  std::vector<BYTE> data;
  for (DWORD i = 0;; ++i) {
    DWORD cch = (DWORD)name.size(), type = 0, cb = 0;
    LONG rc = RegEnumValue(key, i, name.data(), &cch, nullptr, &type, nullptr, &cb);
    if (rc == ERROR_NO_MORE_ITEMS) break;
    if (rc != ERROR_SUCCESS || strlen(name.data()) != cch) abort();
    data.assign(cb, 0);
    DWORD cb2 = cb;
    cch = (DWORD)name.size();
    if (RegEnumValue(key, i, name.data(), &cch, nullptr, &type, data.data(), &cb2) != ERROR_SUCCESS || cb2 != cb)
      abort();
    out += path + "|" + std::string(name.data(), cch) + "|" + std::to_string(type) + "|" +
           std::string(data.begin(), data.end()) + "\n";
  }
  for (DWORD i = 0;; ++i) {
    DWORD cch = (DWORD)name.size();
    LONG rc = RegEnumKeyEx(key, i, name.data(), &cch, nullptr, nullptr, nullptr, nullptr);
    if (rc == ERROR_NO_MORE_ITEMS) break;
    if (rc != ERROR_SUCCESS || cch == 0) abort();
    std::string child(name.data(), cch);
    HKEY sub = nullptr;
    if (RegOpenKeyEx(key, child.c_str(), 0, KEY_READ, &sub) != ERROR_SUCCESS) abort();
    out += path + "\\" + child + "\n";
    Dump(sub, path + "\\" + child, out, depth + 1);
    RegCloseKey(sub);
  }
}

std::string DumpAll() {
  std::string out;
  Dump(HKEY_CLASSES_ROOT, "HKCR", out, 0);
  Dump(HKEY_CURRENT_USER, "HKCU", out, 0);
  Dump(HKEY_LOCAL_MACHINE, "HKLM", out, 0);
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  setenv("XDG_CONFIG_HOME", fuzz::ScratchFolder().c_str(), 1);
  mkdir((fuzz::ScratchFolder() + "/vorla3d").c_str(), 0700);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::WriteInput("vorla3d/registry.txt", data, size);
  RegistryReload();
  const std::string first = DumpAll();

  static const char kProbe[] = "vorla fuzz probe";
  if (RegQueryValueEx(HKEY_CURRENT_USER, kProbe, nullptr, nullptr, nullptr, nullptr) != ERROR_FILE_NOT_FOUND) return 0;
  const DWORD one = 1;
  if (RegSetValueEx(HKEY_CURRENT_USER, kProbe, 0, REG_DWORD, (const BYTE*)&one, 4) != ERROR_SUCCESS ||
      RegDeleteValue(HKEY_CURRENT_USER, kProbe) != ERROR_SUCCESS)
    abort();
  RegistryReload();
  if (DumpAll() != first) abort();
  return 0;
}
