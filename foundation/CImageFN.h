// Float image with a fixed number of channels.
#pragma once
#include "foundation/CImageF.h"

template <int N>
class CImageFN : public CImageF {
 public:
  CImageFN() : CImageF(N) {}
  ~CImageFN() override {}
};
