// Reference counting shared by the device's objects.
#pragma once
#include <atomic>
#include "platform/com/com.h"

template <class Interface>
class CD3D9Unknown : public Interface {
 public:
  HRESULT QueryInterface(REFIID, void** ppv) override {
    if (ppv) *ppv = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return ++m_refs; }
  ULONG Release() override {
    // The new count is kept in a local, because m_refs may no longer be read after delete.
    ULONG n = --m_refs;
    if (n == 0) delete this;
    return n;
  }
  ULONG RefCount() const { return m_refs; }

 protected:
  // Starts at one: whoever creates the object owns that first reference.
  std::atomic<ULONG> m_refs{1};
};
