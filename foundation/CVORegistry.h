// One open registry key: opened or created on construction, closed on
// destruction, with typed value access, enumeration and recursive deletion.
#pragma once
#include "platform/mfc/CString.h"
#include "platform/registry/Registry.h"

class CVORegistry {
 public:
  CVORegistry(HKEY root, const char* subKey, bool create);
  // Opens (or creates) the other's path below the other's key.
  CVORegistry(const CVORegistry& other);
  CVORegistry& operator=(const CVORegistry&) = delete;
  virtual ~CVORegistry();

  bool Close();

  // A missing value with a default given stores the default.
  CString ReadString(const char* name, const char* defaultText);
  bool WriteString(const char* name, const char* text);
  // A missing value is stored as the default unless the default is 0xDEF0.
  DWORD ReadDword(const char* name, DWORD defaultValue);
  bool WriteDword(const char* name, DWORD value);
  bool ReadBinary(const char* name, void* buffer, DWORD* size);
  bool WriteBinary(const char* name, const void* data, DWORD size);

  bool ValueExists(const char* name);
  bool SubKeyExists(const char* name);
  bool DeleteValue(const char* name);
  bool DeleteSubKey(const char* name);

  bool FirstSubKey(CString& name);
  bool NextSubKey(CString& name);
  bool SubKeyAt(CString& name, DWORD index);
  bool FirstValue(CString& name);
  bool NextValue(CString& name);

  HKEY GetKey() const { return m_key; }

 protected:
  bool EnumSubKey(CString& name);
  bool EnumValue(CString& name);

  HKEY m_key = nullptr;
  DWORD m_index = 0;
  CString m_path;
};

// Deletes the subkey `name` of `parent` with everything below it; true when
// it is gone.
bool DeleteKeyRecursive(HKEY parent, const char* name);
