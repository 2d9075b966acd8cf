#include "frontend/suggestions.h"

#include <algorithm>

namespace morlix::frontend {

namespace {

// Optimal string alignment distance (edits, with a swap of two neighbours
// counted as one) when it is at most `bound`, else bound + 1. Only the cells
// within `bound` of the diagonal can stay under it, so only they are worked
// out.
size_t edit_distance(std::string_view a, std::string_view b, size_t bound) {
  const size_t n = a.size(), m = b.size(), over = bound + 1;
  if ((n > m ? n - m : m - n) > bound) return over;
  // Three rows are all the swap needs: this one, the one before and the one
  // before that.
  const size_t width = m + 1;
  thread_local std::vector<size_t> rows;
  rows.assign(3 * width, over);
  size_t* before2 = rows.data();
  size_t* before = before2 + width;
  size_t* row = before + width;
  for (size_t j = 0; j <= std::min(m, bound); ++j)
    before[j] = j;
  size_t before_least = 0;
  for (size_t i = 1; i <= n; ++i) {
    std::fill(row, row + width, over);
    row[0] = std::min(i, over);
    size_t least = row[0];
    const size_t first = i > bound ? i - bound : 1, last = std::min(m, i + bound);
    for (size_t j = first; j <= last; ++j) {
      const size_t cost = a[i - 1] == b[j - 1] ? 0 : 1;
      size_t d = std::min({before[j] + 1, row[j - 1] + 1, before[j - 1] + cost});
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
        d = std::min(d, before2[j - 2] + 1);
      row[j] = std::min(d, over);
      least = std::min(least, row[j]);
    }
    // Two rows past the bound: no later row (a swap reaches back two) can
    // come back under it.
    if (least > bound && before_least > bound) return over;
    before_least = least;
    std::swap(before2, before);
    std::swap(before, row);
  }
  return before[m];
}

// How far a word may be from a name for "did you mean" to offer it.
size_t distance_limit(size_t length) {
  return length <= 3 ? 1 : length <= 6 ? 2 : 3;
}
constexpr size_t kMaxDistance = 3;

// Every string that deleting up to `deletions` characters of `word` leaves,
// by its hash, with the fewest deletions that leave it.
std::vector<std::pair<size_t, size_t>> deletions_of(std::string_view word, size_t deletions) {
  std::vector<std::pair<size_t, size_t>> out;  // (hash, deletions)
  std::string text(word);
  auto walk = [&](auto& self, size_t from, size_t done) -> void {
    out.emplace_back(std::hash<std::string_view>{}(text), done);
    if (done == deletions) return;
    for (size_t i = from; i < text.size(); ++i) {
      const char removed = text[i];
      text.erase(i, 1);
      self(self, i, done + 1);
      text.insert(text.begin() + static_cast<std::ptrdiff_t>(i), removed);
    }
  };
  walk(walk, 0, 0);
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end(),
                        [](const auto& x, const auto& y) { return x.first == y.first; }),
            out.end());
  return out;
}

}  // namespace

// Two words within distance k of each other leave a common string once at
// most k characters are deleted from each (a swap of neighbours is one
// deletion on each side). So every name is filed under what its deletions
// leave, by how many deletions leave it, and a word's own deletions find the
// names close to it: those met with at most one deletion on each side
// include every name at distance 1, at most two every name at distance 2,
// and so on. The distance is computed for the names met alone, the nearest
// first, and a look-up costs about the same however many names there are.
// Names too long to file cheaply are compared one by one; there are few.
NameIndex::NameIndex(std::vector<std::string> names) : names_(std::move(names)) {
  if (names_.size() < kIndexFrom) return;
  seen_.assign(names_.size(), 0);
  for (size_t i = 0; i < names_.size(); ++i) {
    if (names_[i].size() > kLongName) {
      long_.push_back(static_cast<int>(i));
      continue;
    }
    for (const auto& [hash, deleted] : deletions_of(names_[i], kMaxDistance))
      filed_[deleted][hash].push_back(static_cast<int>(i));
  }
}

std::string NameIndex::closest(std::string_view word) const {
  const size_t limit = distance_limit(word.size());
  size_t best_distance = limit + 1;
  int best = -1;
  // Of the closest names, the earliest in the list.
  auto consider = [&](int i) {
    const std::string& name = names_[i];
    if (name == word) return;
    const size_t d = edit_distance(word, name, std::min(limit, best_distance));
    if (d < best_distance || (d == best_distance && i < best)) {
      best_distance = d;
      best = i;
    }
  };
  if (names_.size() < kIndexFrom) {
    for (size_t i = 0; i < names_.size(); ++i)
      consider(static_cast<int>(i));
    return best < 0 ? std::string() : names_[best];
  }
  ++stamp_;  // each name is considered once per look-up
  auto take = [&](int i) {
    if (seen_[i] == stamp_) return;
    seen_[i] = stamp_;
    consider(i);
  };
  for (int i : long_)
    take(i);
  if (word.size() > kLongName + limit) return best < 0 ? std::string() : names_[best];
  const auto own = deletions_of(word, limit);
  // Once a name at distance d is found, every name as close has been met.
  for (size_t reach = 1; reach <= limit && best_distance >= reach; ++reach) {
    // The pairs of deletion counts not met at a shorter reach.
    for (const auto& [hash, deleted] : own) {
      if (deleted > reach) continue;
      for (size_t theirs = 0; theirs <= reach; ++theirs) {
        if (reach > 1 && std::max(deleted, theirs) < reach) continue;
        const auto& filed = filed_[theirs];
        if (auto it = filed.find(hash); it != filed.end())
          for (int i : it->second)
            take(i);
      }
    }
  }
  return best < 0 ? std::string() : names_[best];
}

std::string suggest(std::string_view word, const std::vector<std::string>& candidates) {
  return NameIndex(candidates).closest(word);
}

}  // namespace morlix::frontend
