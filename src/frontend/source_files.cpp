#include "frontend/source_files.h"

#include <cerrno>
#include <filesystem>

namespace morlix::frontend {

namespace {

// A file whose reading failed part way: it hands out what was read, then
// fails as the file did, so that the compiler reports the read error.
class FailedInputFile final : public InputFile {
 public:
  explicit FailedInputFile(std::string contents) : contents_(std::move(contents)) {
    next_ = reinterpret_cast<const uint8_t*>(contents_.data());
    end_ = next_ + contents_.size();
  }

 protected:
  bool refill() override {
    read_failed_ = true;
    return false;
  }

 private:
  std::string contents_;
};

// A file read from its text as kept, without a copy of its own: a large
// game's source is read once, not twice over.
class TextInputFile final : public InputFile {
 public:
  explicit TextInputFile(const std::string& text) {
    next_ = reinterpret_cast<const uint8_t*>(text.data());
    end_ = next_ + text.size();
  }

 protected:
  bool refill() override { return false; }
};

// Not normalised: through a symbolic link "dir/.." is not what it says, and
// the file opened must be the one the name leads to.
std::string join(const std::string& dir, const std::string& name) {
  if (dir.empty() || (!name.empty() && name[0] == '/')) return name;
  return dir.back() == '/' ? dir + name : dir + "/" + name;
}

}  // namespace

std::string normal_path(const std::string& name) {
  if (name.empty()) return name;
  std::string normal = std::filesystem::path(name).lexically_normal().string();
  return normal.empty() ? name : normal;
}

SourceFiles::SourceFiles(FileSystem& base, std::string main_file,
                         const std::map<std::string, std::string>& overlay,
                         std::vector<std::string> include_dirs)
    : base_(base), main_file_(std::move(main_file)), include_dirs_(std::move(include_dirs)) {
  for (const auto& [name, text] : overlay)
    overlay_[normal_path(name)] = text;
  stack_.push_back(main_file_);
}

FileRead SourceFiles::load(const std::string& name) {
  // A file read again (included twice, or from itself) may still be being
  // read where it was opened first: that text stays as it is, where it is.
  auto keep = [&](std::string text) {
    if (auto earlier = texts_.extract(name)) earlier_.push_back(std::move(earlier));
    texts_.emplace(name, std::move(text));
  };
  if (auto it = overlay_.find(normal_path(name)); it != overlay_.end()) {
    keep(it->second);
    return FileRead{};
  }
  std::string text;
  FileRead read = base_.read_file(name, kMaxSourceFile, text);
  if (read.ok() || read.outcome == ReadOutcome::kReadFailed) keep(std::move(text));
  return read;
}

std::unique_ptr<InputFile> SourceFiles::open_input(const std::string& name) {
  // A zero byte names no file.
  if (name.find('\0') != std::string::npos) return nullptr;
  std::vector<std::string> folders;  // where the name is looked for, in order
  const bool main = name == kMainAlias && texts_.empty();
  if (!main) {
    folders.push_back(std::filesystem::path(stack_.back()).parent_path().string());
    folders.insert(folders.end(), include_dirs_.begin(), include_dirs_.end());
  }
  const std::string& asked = main ? main_file_ : name;
  std::vector<std::string> searched;
  for (size_t i = 0; i < (main ? 1 : folders.size()); ++i) {
    const std::string candidate = main ? main_file_ : join(folders[i], name);
    const FileRead read = load(candidate);
    // Nothing at that name (as in a folder that does not exist): the next.
    if (read.outcome == ReadOutcome::kCannotOpen &&
        (read.error == ENOENT || read.error == ENOTDIR || read.error == 0)) {
      if (!main) searched.push_back(folders[i].empty() ? "." : folders[i]);
      continue;
    }
    last_found_ = candidate;
    if (read.ok()) return std::make_unique<TextInputFile>(texts_[candidate]);
    // A file is there but cannot be used: the search ends at it, and the
    // compilation with the reason.
    problems_[asked] = read.problem;
    if (read.outcome == ReadOutcome::kReadFailed) {
      read_failure_ = read.problem;
      return std::make_unique<FailedInputFile>(texts_[candidate]);
    }
    return nullptr;
  }
  searched_[asked] = std::move(searched);
  return nullptr;
}

std::string SourceFiles::problem(const std::string& name) const {
  auto it = problems_.find(name);
  return it == problems_.end() ? std::string() : it->second;
}

std::vector<std::string> SourceFiles::searched(const std::string& name) const {
  auto it = searched_.find(name);
  return it == searched_.end() ? std::vector<std::string>() : it->second;
}

std::unique_ptr<OutputFile> SourceFiles::create_output(const std::string& name) {
  std::vector<uint8_t>& contents = outputs_[name];
  contents.clear();
  // Room for a large data file at once, so that it is not copied as it
  // grows: memory the file does not reach is never touched.
  contents.reserve(kOutputReserve);
  return std::make_unique<MemoryOutputFile>(&contents);
}

}  // namespace morlix::frontend
