// What a person could see change in the running program, aspect by aspect:
// the model and the selection, the views and their cameras, the panels and
// docks, the options, the paint box, the lighting and what was asked or
// opened. The walkers compare it before and after what they do.
#pragma once
#include <cstddef>
#include <map>
#include <string>

namespace paneltest {

std::string Hex(const void* data, size_t n);

template <class T>
std::string Bytes(const T& value) {
  return Hex(&value, sizeof value);
}

// Where the stand-in of the desktop's opener writes what it was given.
std::string& OpenerLog();

std::map<std::string, std::string> Observe();

// The aspects that differ, named in a list.
std::string Changes(const std::map<std::string, std::string>& before, const std::map<std::string, std::string>& after);

}  // namespace paneltest
