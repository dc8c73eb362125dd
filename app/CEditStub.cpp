/*
 * A single stub is built on first use and shared.
 */
#include "app/CEditStub.h"

CEditStub* CEditStub::Get() {
  static CEditStub stub;
  return &stub;
}
