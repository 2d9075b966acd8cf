// The names of the arguments and &aux temporaries of the function or method
// being compiled. A name's index counts back from the most recently declared
// name of its list, which is 0; a later duplicate hides an earlier one.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace morlix {

class NameList {
 public:
  void add_name(std::string_view name) {
    latest_[std::string(name)] = names_.size();
    names_.emplace_back(name);
  }
  // The index of the name, or -1 when it is not in the list.
  int find(std::string_view name) const {
    if (names_.empty()) return -1;  // outside routines: no hashing at all
    auto it = latest_.find(name);
    if (it == latest_.end()) return -1;
    return static_cast<int>(names_.size() - 1 - it->second);
  }
  void free_names() {
    names_.clear();
    latest_.clear();
  }
  bool empty() const { return names_.empty(); }
  size_t size() const { return names_.size(); }

 private:
  struct Hash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  std::vector<std::string> names_;  // in declaration order
  std::unordered_map<std::string, size_t, Hash, std::equal_to<>> latest_;
};

// Both lists of the routine being compiled; empty outside functions and
// methods, so handlers and action code see only global names.
struct NameLists {
  NameList arguments;
  NameList temporaries;

  int find_argument(std::string_view name) const { return arguments.find(name); }
  int find_temporary(std::string_view name) const { return temporaries.find(name); }
  void free_names() {
    arguments.free_names();
    temporaries.free_names();
  }
};

}  // namespace morlix
