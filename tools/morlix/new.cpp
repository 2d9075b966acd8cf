// morlix new NAME: the first step of a game, a folder that builds, tests,
// plays and publishes at once (docs/publish.md).
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>

#include "commands.h"

namespace morlix::cli {

const std::string_view kNewHelp = R"(usage: morlix new NAME

Creates the folder NAME with a first game on the standard library, ready to
build, test, play and publish:

  NAME/NAME.mlx    the game: a room, a thing to find, a score and a way to win
  NAME/NAME.walk   its walkthrough, which passes
  NAME/morlix.json the project: the main file (for editors), title and author
  NAME/README.md   the commands to build, test, play and publish it

The folder's last name, letters, digits and '-' (at most 18, a letter
first), is the game's name. An existing folder must be empty; nothing is
written over.

Exit status: 0 when the game was created; 1 when it could not be; 2 for a
wrong command line.
)";

namespace {

namespace fs = std::filesystem;

// The adventure's name is kept whole in saved games up to this length.
constexpr size_t kMaxName = 18;

// Compares with ASCII ranges, so the locale plays no part. Refusing '/', '.', '"' and '@' keeps
// the name a single path component and lets it go into the templates unescaped. "bell-2" passes;
// "2bell", "Bell" and "" do not.
bool is_game_name(const std::string& name) {
  if (name.empty() || name.size() > kMaxName || !(name[0] >= 'a' && name[0] <= 'z')) return false;
  for (char c : name)
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-')) return false;
  return true;
}

// Copies the text in one pass from left to right, and never searches the inserted name again. With
// the name "x", "a @NAME@ b" gives "a ", then "x", then goes on at index 8 for " b". Without a
// further placeholder, found - at is still larger than what is left, and substr stops at the end
// of the text.
std::string replace_name(std::string_view text, const std::string& name) {
  std::string out;
  for (size_t at = 0;;) {
    const size_t found = text.find("@NAME@", at);
    out += text.substr(at, found - at);
    if (found == std::string_view::npos) return out;
    out += name;
    // 6 is the length of "@NAME@".
    at = found + 6;
  }
}

// kWalkthrough repeats this game's intro, room text, messages and score word for word, so a change
// here needs the same change there, or a new folder's `morlix test` fails. The 5 in max-score and
// the 5 in award belong together too: they make the walkthrough's "5 out of a possible 5".
constexpr std::string_view kGame =
    R"(; @NAME@: a new game on the standard library (docs/library.md).
; README.md says how to build, test, play and publish it.
(adventure @NAME@ 1)
@lib/morlix.mlx

(adjective small brass)

(story @NAME@-story
  (property intro "Somewhere in this room is a small brass bell. Find it and ring it."
            max-score 5 start study))

(room study
  (property name "Study"
            description "A quiet study, lined with books. A desk stands by the window."))

(container desk
  (noun desk drawer)
  (property name "desk" location study scenery t openable t open nil
            description "An old desk with one drawer."))

; Taking the bell wins the game: its take method moves it, awards the points
; and ends the story.
(thing bell
  (noun bell)
  (adjective small brass)
  (property name "brass bell" location desk)
  (method (take)
    (move self player)
    (say "Taken. It rings as you lift it.")
    (award 5)
    (win "The bell's note fills the study.")))
)";

// Lines that kGame does not contain, such as "You open the desk.", are printed by the library or
// the interpreter, so a change of wording there has to be followed here. The "2 turns" are the two
// "> " commands.
constexpr std::string_view kWalkthrough =
    R"(# @NAME@, won with every point: `morlix test @NAME@.walk @NAME@.dat`.
# Each "> " line is a command; the lines after it are what the game must
# print: plain lines the whole text, "~ " a fragment, "/.../" a pattern.

Somewhere in this room is a small brass bell. Find it and ring it.

Study
A quiet study, lined with books. A desk stands by the window.
> open desk
You open the desk.
In the desk you see a brass bell.
> take bell
Taken. It rings as you lift it.
[Your score has gone up by 5 points.]
The bell's note fills the study.
*** You have won ***
You have scored 5 out of a possible 5, in 2 turns.
= finished
)";

// The name goes into the JSON strings without escaping, which holds because is_game_name allows no
// quote or backslash. For morlix publish the empty author counts as none.
constexpr std::string_view kProject = R"({
  "main": "@NAME@.mlx",
  "title": "@NAME@",
  "author": ""
}
)";

constexpr std::string_view kReadme = R"(# @NAME@

A game in the morlix language, on its standard library. From this folder:

    morlix build @NAME@.mlx                 # compile it into @NAME@.dat
    morlix test @NAME@.walk @NAME@.dat      # play the walkthrough against it
    morlix run @NAME@.dat                   # play it at the terminal
    morlix publish @NAME@.mlx               # @NAME@.html, one page that plays in a browser

`morlix.json` names the main file for editors (the language server) and the
title and author the published page shows. Each time the game grows, add the
new commands and what the game answers to `@NAME@.walk`, so that
`morlix test` keeps it winnable.
)";

// Creates a file that must not exist yet.
bool create(const fs::path& path, std::string_view text, std::string& problem) {
  // O_EXCL makes the open fail if the path exists, even as a symbolic link, so nothing is
  // overwritten even when a file appears after run_new found the folder empty.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  bool ok = fd >= 0;
  // write may take only part of the text, so each round goes on from the bytes already done. An
  // empty text skips the loop and leaves an empty file.
  for (size_t done = 0; ok && done < text.size();) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    // A signal interrupted the call before it wrote anything; the same range is tried again.
    if (n < 0 && errno == EINTR) continue;
    ok = n > 0;
    if (ok) done += size_t(n);
  }
  // Some file systems report a failed write only at close, so its result counts too. The
  // descriptor is closed after a failed write as well.
  if (fd >= 0 && ::close(fd) != 0) ok = false;
  if (!ok) problem = path.string() + ": " + std::strerror(errno);
  return ok;
}

}  // namespace

// Checks the arguments before it touches the disk, so status 2 means nothing was created.
int run_new(const Args& args) {
  if (args.empty()) return usage_error("new", "no folder named");
  if (args.size() > 1) return usage_error("new", "one folder at a time");
  if (args[0].starts_with("-")) return usage_error("new", "unknown option '" + args[0] + "'");
  // Normalising turns "games/./bell/" into "games/bell/". The trailing slash leaves an empty
  // filename, so the name is then taken from the parent path, "games/bell", which gives "bell".
  // "." and ".." stay as they are and fail is_game_name.
  const fs::path folder = fs::path(args[0]).lexically_normal();
  const std::string name = (folder.has_filename() ? folder : folder.parent_path()).filename();
  if (!is_game_name(name))
    return usage_error("new", "'" + name +
                                  "' cannot name a game: use lower-case letters, digits and '-', "
                                  "a letter first, at most 18");
  // is_directory has to come before is_empty, which for a regular file tells whether its size is
  // zero: an empty file of this name would otherwise pass as an empty folder.
  std::error_code error;
  if (fs::exists(folder, error) &&
      (!fs::is_directory(folder, error) || !fs::is_empty(folder, error))) {
    std::cerr << "morlix new: " << folder.string()
              << (fs::is_directory(folder, error) ? " is not empty"
                                                  : " is there already, not a folder")
              << "; nothing written\n";
    return 1;
  }
  // Also makes missing parent folders. For a folder that exists it returns false without an error,
  // so the error code is tested and not the result.
  fs::create_directories(folder, error);
  if (error) {
    std::cerr << "morlix new: cannot create " << folder.string() << ": " << error.message() << "\n";
    return 1;
  }
  std::string problem;
  const std::pair<std::string, std::string_view> files[] = {{name + ".mlx", kGame},
                                                            {name + ".walk", kWalkthrough},
                                                            {"morlix.json", kProject},
                                                            {"README.md", kReadme}};
  // Stops at the first failure. Files already written stay, so the folder must be emptied before
  // the same command can succeed.
  for (const auto& [file, text] : files) {
    if (!create(folder / file, replace_name(text, name), problem)) {
      std::cerr << "morlix new: cannot write " << problem << "\n";
      return 1;
    }
  }
  std::cout << "morlix new: created " << folder.string() << "/ with " << name << ".mlx, " << name
            << ".walk, morlix.json and README.md\n"
            << "  cd " << folder.string() << " && morlix build " << name << ".mlx && morlix test "
            << name << ".walk " << name << ".dat\n";
  return 0;
}

}  // namespace morlix::cli
