#include "frontend/source_files.h"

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

bool SourceFiles::load(const std::string& name, bool& read_failed) {
  read_failed = false;
  if (auto it = overlay_.find(normal_path(name)); it != overlay_.end()) {
    texts_[name] = it->second;
    return true;
  }
  std::unique_ptr<InputFile> file = base_.open_input(name);
  if (!file) return false;
  // Whole buffers at a time: a byte at a time costs a fifth of a compile.
  std::string text;
  for (;;) {
    const uint8_t* begin = file->buffered_begin();
    const uint8_t* end = file->buffered_end();
    if (begin != end) {
      text.append(reinterpret_cast<const char*>(begin), static_cast<size_t>(end - begin));
      file->advance(end);
      continue;
    }
    const int c = file->get();  // refills the buffer, or ends the file
    if (c == -1) break;
    text.push_back(static_cast<char>(c));
  }
  read_failed = file->read_failed();
  texts_[name] = std::move(text);
  return true;
}

std::unique_ptr<InputFile> SourceFiles::open_input(const std::string& name) {
  // A zero byte names no file.
  if (name.find('\0') != std::string::npos) return nullptr;
  std::vector<std::string> candidates;
  if (name == kMainAlias && texts_.empty()) {
    candidates.push_back(main_file_);
  } else {
    const std::string& including = stack_.back();
    candidates.push_back(join(std::filesystem::path(including).parent_path().string(), name));
    for (const std::string& dir : include_dirs_)
      candidates.push_back(join(dir, name));
  }
  for (const std::string& candidate : candidates) {
    bool read_failed = false;
    if (!load(candidate, read_failed)) continue;
    last_found_ = candidate;
    const std::string& text = texts_[candidate];
    if (read_failed) return std::make_unique<FailedInputFile>(text);
    return std::make_unique<MemoryInputFile>(text);
  }
  return nullptr;
}

std::unique_ptr<OutputFile> SourceFiles::create_output(const std::string& name) {
  std::vector<uint8_t>& contents = outputs_[name];
  contents.clear();
  return std::make_unique<MemoryOutputFile>(&contents);
}

}  // namespace morlix::frontend
