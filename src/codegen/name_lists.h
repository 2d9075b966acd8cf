// The names of the arguments and &aux temporaries of the function or method
// being compiled. A name's index counts back from the most recently declared
// name of its list, which is 0; a later duplicate hides an earlier one.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "symbols/name_hash.h"

namespace morlix {

class NameList {
 public:
  void add_name(std::string_view name) {
    names_.emplace_back(name);
    if (names_.size() == kScanned + 1) {
      for (size_t i = 0; i < names_.size(); ++i)
        latest_[names_[i]] = i;
    } else if (names_.size() > kScanned) {
      latest_[names_.back()] = names_.size() - 1;
    }
  }
  // The index of the name, or -1 when it is not in the list.
  int find(std::string_view name) const {
    const size_t size = names_.size();
    if (size <= kScanned) {
      // Newest first: the latest declaration of a name is the one found.
      for (size_t i = size; i-- > 0;)
        if (same_name(names_[i], name)) return static_cast<int>(size - 1 - i);
      return -1;
    }
    auto it = latest_.find(name);
    if (it == latest_.end()) return -1;
    return static_cast<int>(size - 1 - it->second);
  }
  void free_names() {
    names_.clear();
    latest_.clear();
  }
  bool empty() const { return names_.empty(); }
  size_t size() const { return names_.size(); }

 private:
  // A routine has a few names: a short list is searched faster than hashed.
  // Past this many the index below is kept as well.
  static constexpr size_t kScanned = 8;
  std::vector<std::string> names_;  // in declaration order, duplicates included
  // Each name's latest declaration, once the list is long.
  std::unordered_map<std::string, size_t, NameHash, NameEqual> latest_;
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

// The lists of one routine for as long as it is compiled: empty when it
// ends, however it ends.
class RoutineNamesScope {
 public:
  explicit RoutineNamesScope(NameLists& names) : names_(names) {}
  ~RoutineNamesScope() { names_.free_names(); }
  RoutineNamesScope(const RoutineNamesScope&) = delete;
  RoutineNamesScope& operator=(const RoutineNamesScope&) = delete;

 private:
  NameLists& names_;
};

}  // namespace morlix
