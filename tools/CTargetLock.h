// The target lock: while it is on and one of Q, W or E is held, screen-to-
// world conversions answer one stored point, and those keys do not reach the
// rest of the program. Nothing switches it on yet, so as made it locks
// nothing and lets every key and mouse move through.
#pragma once
#include <cstdint>

#include "foundation/Vec.h"
#include "platform/win32/win32.h"

class CTargetLock {
 public:
  // Publishes itself; the editor makes one and deletes it.
  CTargetLock();
  ~CTargetLock();
  CTargetLock(const CTargetLock&) = delete;
  CTargetLock& operator=(const CTargetLock&) = delete;

  bool GetLockedPoint(CVec3& out) const;
  // 0 for E, Q and W while the lock is on (the router then drops the key).
  UINT FilterKey(UINT key) const;
  // The editor's per-frame call.
  void Update() {}

  bool lockOn = false;
  CVec3 lockedPoint{0, 0, 0};
  int32_t lockedKey = -1;  // while not -1 the mouse router ignores mouse moves
};

CTargetLock* GetTargetLock();
// 0 while Q is held, else 2 for W, else 1 for E, else -1.
int GetTargetLockKey();

float SquareOf(float x);
int LeapTest();
