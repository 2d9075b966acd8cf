// The names of the arguments and &aux temporaries of the function or method
// being compiled. A name's index counts back from the most recently declared
// name of its list, which is 0; a later duplicate hides an earlier one.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>

namespace morlix {

class NameList {
 public:
  void add_name(std::string_view name) { latest_[std::string(name)] = size_++; }
  // The index of the name, or -1 when it is not in the list.
  int find(std::string_view name) const {
    if (size_ == 0) return -1;  // outside routines: no hashing at all
    auto it = latest_.find(name);
    if (it == latest_.end()) return -1;
    return static_cast<int>(size_ - 1 - it->second);
  }
  void free_names() {
    size_ = 0;
    latest_.clear();
  }
  bool empty() const { return size_ == 0; }
  size_t size() const { return size_; }

 private:
  struct Hash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  size_t size_ = 0;  // names declared, duplicates included
  // Each name's latest declaration, counted from 0 in declaration order.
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
