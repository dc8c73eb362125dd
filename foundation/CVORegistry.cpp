/*
 * Wraps a single registry key whose handle is null whenever it is not open; the methods test for
 * that and report failure or hand back a default. Reading can also write, since a missing string
 * or number may be stored as its default. Enumeration keeps its position in m_index, which subkeys
 * and values share, so one walk must end before the other begins. First sets the position to 0 and
 * Next moves it on by one.
 */
#include "foundation/CVORegistry.h"

#include <cstring>
#include <vector>

namespace {
const DWORD kNameBufferSize = 261;  // names of up to 260 characters
const DWORD kNoDefaultDword = 0xDEF0;
}  // namespace

CVORegistry::CVORegistry(HKEY root, const char* subKey, bool create) {
  HKEY key = nullptr;
  LONG rc = create ? RegCreateKeyEx(root, subKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &key,
                                    nullptr)
                   : RegOpenKeyEx(root, subKey, 0, KEY_ALL_ACCESS, &key);
  m_key = rc == ERROR_SUCCESS ? key : nullptr;
}

// The copy opens a handle of its own, so each object closes only what it opened. Its enumeration
// starts at 0, and it stays closed if the open fails.
CVORegistry::CVORegistry(const CVORegistry& other) : m_path(other.m_path) {
  if (!other.m_key) return;
  HKEY key = nullptr;
  if (RegCreateKeyEx(other.m_key, m_path.GetString(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr,
                     &key, nullptr) == ERROR_SUCCESS)
    m_key = key;
}

CVORegistry::~CVORegistry() { Close(); }

bool CVORegistry::Close() {
  if (!m_key) return false;
  RegCloseKey(m_key);
  // Clearing the handle keeps the destructor from closing it again after an explicit Close.
  m_key = nullptr;
  return true;
}

CString CVORegistry::ReadString(const char* name, const char* defaultText) {
  if (!m_key || !name) return CString();
  DWORD type = 0, size = 0;
  if (RegQueryValueEx(m_key, name, nullptr, &type, nullptr, &size) == ERROR_SUCCESS) {
    // The first query fetched only the size. One extra byte leaves room for the terminator even
    // when the value fills its whole size.
    std::vector<BYTE> data(size + 1, 0);
    DWORD got = size;
    if (RegQueryValueEx(m_key, name, nullptr, &type, data.data(), &got) == ERROR_SUCCESS) {
      // The stored bytes need not carry a terminator.
      data[got] = 0;
      return CString(reinterpret_cast<const char*>(data.data()));
    }
  }
  if (!defaultText) return CString();
  WriteString(name, defaultText);
  return CString(defaultText);
}

bool CVORegistry::WriteString(const char* name, const char* text) {
  if (!m_key || !name || !text) return false;
  // The stored size includes the terminator: "abc" is written as 4 bytes.
  return RegSetValueEx(m_key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text), (DWORD)strlen(text) + 1) ==
         ERROR_SUCCESS;
}

DWORD CVORegistry::ReadDword(const char* name, DWORD defaultValue) {
  if (!m_key) return defaultValue;
  DWORD value = 0, size = sizeof(value), type = 0;
  // size goes in as the room available and comes back as the bytes stored. A value of another
  // size, say 2 bytes, counts as missing, so the default may then replace it.
  if (RegQueryValueEx(m_key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) == ERROR_SUCCESS &&
      size == sizeof(value))
    return value;
  if (defaultValue != kNoDefaultDword) WriteDword(name, defaultValue);
  return defaultValue;
}

bool CVORegistry::WriteDword(const char* name, DWORD value) {
  if (!m_key) return false;
  return RegSetValueEx(m_key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof(value)) ==
         ERROR_SUCCESS;
}

// The caller sets *size to the buffer's capacity and gets back the bytes stored. If the buffer is
// too small the result is false and *size holds the size needed.
bool CVORegistry::ReadBinary(const char* name, void* buffer, DWORD* size) {
  if (!m_key || !buffer || !size) return false;
  DWORD type = 0;
  return RegQueryValueEx(m_key, name, nullptr, &type, static_cast<BYTE*>(buffer), size) == ERROR_SUCCESS;
}

bool CVORegistry::WriteBinary(const char* name, const void* data, DWORD size) {
  if (!m_key || (!data && size)) return false;
  return RegSetValueEx(m_key, name, 0, REG_BINARY, static_cast<const BYTE*>(data), size) == ERROR_SUCCESS;
}

bool CVORegistry::ValueExists(const char* name) {
  if (!m_key) return false;
  DWORD type = 0, size = 0;
  return RegQueryValueEx(m_key, name, nullptr, &type, nullptr, &size) == ERROR_SUCCESS;
}

bool CVORegistry::SubKeyExists(const char* name) {
  if (!m_key) return false;
  HKEY key = nullptr;
  if (RegOpenKeyEx(m_key, name, 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) return false;
  RegCloseKey(key);
  return true;
}

bool CVORegistry::DeleteValue(const char* name) {
  return m_key && RegDeleteValue(m_key, name) == ERROR_SUCCESS;
}

bool CVORegistry::DeleteSubKey(const char* name) { return m_key && DeleteKeyRecursive(m_key, name); }

bool CVORegistry::EnumSubKey(CString& name) {
  char buffer[kNameBufferSize];
  DWORD cch = kNameBufferSize;
  if (m_key && RegEnumKeyEx(m_key, m_index, buffer, &cch, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS) {
    name = buffer;
    return true;
  }
  // The end of the list and a failed call look the same to the caller. EnumValue differs in
  // leaving the name as it was.
  name = "";
  return false;
}

bool CVORegistry::EnumValue(CString& name) {
  char buffer[kNameBufferSize];
  DWORD cch = kNameBufferSize;
  if (m_key && RegEnumValue(m_key, m_index, buffer, &cch, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS) {
    name = buffer;
    return true;
  }
  return false;
}

bool CVORegistry::FirstSubKey(CString& name) {
  m_index = 0;
  return EnumSubKey(name);
}

bool CVORegistry::NextSubKey(CString& name) {
  ++m_index;
  return EnumSubKey(name);
}

bool CVORegistry::SubKeyAt(CString& name, DWORD index) {
  // This moves the shared position, so NextSubKey goes on from index + 1.
  m_index = index;
  return EnumSubKey(name);
}

bool CVORegistry::FirstValue(CString& name) {
  m_index = 0;
  return EnumValue(name);
}

bool CVORegistry::NextValue(CString& name) {
  ++m_index;
  return EnumValue(name);
}

bool DeleteKeyRecursive(HKEY parent, const char* name) {
  // An empty name would open the parent itself and empty it.
  if (!name || !name[0]) return false;
  HKEY key = nullptr;
  if (RegOpenKeyEx(parent, name, 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) return false;
  for (;;) {
    char child[kNameBufferSize];
    DWORD cch = kNameBufferSize;
    // The index stays 0 because each pass deletes the first child and the others move up; counting
    // on would skip some.
    if (RegEnumKeyEx(key, 0, child, &cch, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    // Giving up here also prevents an endless loop, since the next pass would find the same child
    // at index 0.
    if (!DeleteKeyRecursive(key, child)) {
      RegCloseKey(key);
      return false;
    }
  }
  // RegDeleteKey refuses a key that still has subkeys, hence the loop first. An open handle would
  // delay the actual removal, so it is closed before the delete.
  RegCloseKey(key);
  return RegDeleteKey(parent, name) == ERROR_SUCCESS;
}
