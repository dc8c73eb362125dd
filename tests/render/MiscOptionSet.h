// The "Misc" option bytes seen as the set of options that are on, for tests
// and benchmarks that switch options as a set. Starts with every option off;
// makes the "Misc" object when there is none yet.
#pragma once
#include <initializer_list>
#include <memory>
#include <set>

#include "exchange/CMisc.h"

class MiscOptionSet {
 public:
  MiscOptionSet() {
    if (!GetMisc()) m_own = std::make_unique<CMisc>();
    clear();
  }
  void insert(int option) { Set(option, 1); }
  void erase(int option) { Set(option, 0); }
  size_t count(int option) const { return CMisc::Option(option) ? 1 : 0; }
  std::set<int> On() const {
    std::set<int> on;
    for (int i = 0; i < CMisc::kOptionCount; ++i)
      if (CMisc::Option(i)) on.insert(i);
    return on;
  }
  bool empty() const { return On().empty(); }
  void clear() {
    for (int i = 0; i < CMisc::kOptionCount; ++i) Set(i, 0);
  }
  MiscOptionSet& operator=(std::initializer_list<int> on) {
    clear();
    for (int option : on) insert(option);
    return *this;
  }

 private:
  // The byte alone, as the effect set-up writes it: no redraw requests.
  static void Set(int option, BYTE value) {
    if (BYTE* options = CMisc::Options()) options[option] = value;
  }
  std::unique_ptr<CMisc> m_own;
};
