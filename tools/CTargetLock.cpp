/*
 * Publishes the most recently constructed lock through g_lock and answers for it from the lockOn
 * switch and the keys held at the time of the call.
 */
#include "tools/CTargetLock.h"

#include "platform/win32/InputMessages.h"

namespace {
CTargetLock* g_lock = nullptr;
bool Held(int vk) { return (GetAsyncKeyState(vk) & 0x8000) != 0; }
}  // namespace

CTargetLock::CTargetLock() { g_lock = this; }

CTargetLock::~CTargetLock() {
  // A newer lock may have replaced this one and has to stay published.
  if (g_lock == this) g_lock = nullptr;
}

CTargetLock* GetTargetLock() { return g_lock; }

int GetTargetLockKey() {
  if (Held('Q')) return 0;
  if (Held('W')) return 2;
  if (Held('E')) return 1;
  return -1;
}

bool CTargetLock::GetLockedPoint(CVec3& out) const {
  if (!lockOn || GetTargetLockKey() == -1) return false;
  out = lockedPoint;
  return true;
}

UINT CTargetLock::FilterKey(UINT key) const {
  if (lockOn && (key == 'E' || key == 'Q' || key == 'W')) return 0;
  return key;
}

float SquareOf(float x) { return x * x; }

int LeapTest() { return 0; }
