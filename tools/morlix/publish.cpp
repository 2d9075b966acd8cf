// morlix publish: a game as one web page that plays anywhere, opened from
// disk or from any static host, with nothing fetched (docs/publish.md).
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "commands.h"
#include "datafile/file_bytes.h"
#include "frontend/frontend.h"
#include "platform/replacement_file.h"
#include "published_page.h"
#include "runtime/game.h"

namespace morlix::cli {

const std::string_view kPublishHelp =
    R"(usage: morlix publish [OPTIONS] GAME.mlx | GAME.dat

Writes the game as one web page, GAME.html (or the -o file): the
interpreter in WebAssembly, the data file and a player page in a single
file that plays in a browser opened straight from disk or from any static
host, with nothing fetched. A source is compiled as 'morlix build' compiles
it (its diagnostics on standard error; no page after an error); a data file
is published as it is. The page shows the game's title and author; saved
games are kept in the browser, under the game's name.

The title is --title, else "title" in the morlix.json beside the game,
else the source's first comment line up to its first ':' or '.', else the
game's name; the author is --author, else "author" in morlix.json.

Options:
  -o FILE         write the page to FILE; never over one of the game's files
  --title TEXT    the game's title
  --author TEXT   the game's author
  -I DIR          search DIR for include files, as morlix build does

Exit status: 0 when the page was written; 1 when the game did not compile
or load, or the page could not be written; 2 for a wrong command line.
)";

namespace {

namespace fs = std::filesystem;

// The player page template: installed beside the program
// (PREFIX/share/morlix/player), or else the one of the build tree.
std::optional<std::string> player_page_path() {
  // On Linux this link names the running program. Two steps up from /usr/local/bin/morlix is
  // /usr/local, which gives /usr/local/share/morlix/player/player.html. If the link cannot be
  // read, only the build tree's page is left to try.
  std::error_code error;
  const fs::path self = fs::read_symlink("/proc/self/exe", error);
  if (!error) {
    const fs::path installed = self.parent_path().parent_path() / "share/morlix/player/player.html";
    if (fs::is_regular_file(installed, error)) return installed.string();
  }
#ifdef MORLIX_PLAYER_PAGE
  if (fs::is_regular_file(MORLIX_PLAYER_PAGE, error)) return std::string(MORLIX_PLAYER_PAGE);
#endif
  return std::nullopt;
}

// Reads in binary mode so that the bytes arrive unchanged. An empty file gives an empty string,
// not nullopt: inserting nothing marks only the string stream as failed, and that state is not
// tested.
std::optional<std::string> read_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) return std::nullopt;
  return std::move(text).str();
}

// The page goes to a new file beside its name and replaces it only once
// complete (platform/replacement_file.h): a failed publish leaves an
// earlier page whole.
bool write_replacing(const std::string& path, std::string_view bytes, std::string& problem) {
  // The && chain keeps the order open, append, commit and stops at the first failure, so a page
  // that was not fully appended is never committed.
  ReplacementFile file(path);
  return file.open(problem) && file.append(bytes.data(), bytes.size(), problem) &&
         file.commit(problem);
}

// "title" and "author" of the morlix.json beside the game, where there is one.
void read_project(const fs::path& folder, std::string& title, std::string& author) {
  const std::optional<std::string> text = read_text((folder / "morlix.json").string());
  if (!text) return;
  // With exceptions turned off, malformed JSON gives a discarded value, which is not an object. A
  // broken morlix.json is therefore passed over silently, like an absent one.
  const nlohmann::json project = nlohmann::json::parse(*text, nullptr, false);
  if (!project.is_object()) return;
  auto take = [&](const char* name, std::string& into) {
    const auto it = project.find(name);
    // Fills only what is still empty, so --title and --author win over the file; an empty value on
    // the command line counts as not given. A value that is not a string is ignored.
    if (into.empty() && it != project.end() && it->is_string()) into = it->get<std::string>();
  };
  take("title", title);
  take("author", author);
}

// The first comment line of a source, up to its first ':' or '.', as the
// playground names its examples: "; The Lighthouse: a small game" gives
// "The Lighthouse".
std::string title_from_source(std::string_view source) {
  // Only a ';' in the first column starts a comment line here, and the first such line decides: if
  // it is just ";;;;", the result is empty and later lines are not tried. ";; The Mill . Part 2"
  // loses its semicolons, then the blank, is cut at the '.', and after the trailing blank goes is
  // "The Mill".
  for (size_t at = 0; at < source.size();) {
    size_t end = source.find('\n', at);
    if (end == std::string_view::npos) end = source.size();
    std::string_view line = source.substr(at, end - at);
    at = end + 1;
    if (!line.starts_with(';')) continue;
    // The find calls return npos when nothing matches; min turns that into the whole line, where
    // remove_prefix would otherwise go past the end.
    line.remove_prefix(std::min(line.find_first_not_of(';'), line.size()));
    line.remove_prefix(std::min(line.find_first_not_of(" \t"), line.size()));
    // '\r' is among the stops so that a source with CRLF line ends leaves none in the title.
    line = line.substr(0, std::min(line.find_first_of(":.\r"), line.size()));
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t'))
      line.remove_suffix(1);
    return std::string(line);
  }
  return "";
}

// Keeps the folder and replaces only the last extension: "games/bell.mlx" gives "games/bell.html".
std::string page_file_for(const std::string& game) {
  fs::path page(game);
  return page.replace_extension(".html").string();
}

}  // namespace

// Writing the page is the last step, after the game has loaded and the output has been compared
// with the inputs, so an earlier failure leaves an existing page untouched.
int run_publish(const Args& args) {
  std::string output, title, author;
  std::vector<std::string> include_dirs, games;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Moves i on so that the loop does not see the value again. The next argument is taken
    // whatever it looks like: `-o -x` names the file "-x". Null means the option came last.
    auto value = [&]() -> const std::string* { return i + 1 < args.size() ? &args[++i] : nullptr; };
    std::string* into = a == "-o"         ? &output
                        : a == "--title"  ? &title
                        : a == "--author" ? &author
                                          : nullptr;
    // A repeated -o, --title or --author keeps the last value, while -I adds up in the order
    // given.
    if (into || a == "-I") {
      const std::string* v = value();
      if (!v) return usage_error("publish", a + " needs a value");
      if (into)
        *into = *v;
      else
        include_dirs.push_back(*v);
    } else if (a.starts_with("-I") && a.size() > 2) {
      include_dirs.push_back(a.substr(2));
    } else if (a.size() > 1 && a[0] == '-') {
      return usage_error("publish", "unknown option '" + a + "'");
    } else {
      games.push_back(a);
    }
  }
  if (games.empty()) return usage_error("publish", "no game named");
  if (games.size() > 1) return usage_error("publish", "one game at a time");
  // Neither html_text nor script_json_string checks the encoding, so bad bytes would reach the
  // page.
  if (!is_utf8(title) || !is_utf8(author))
    return usage_error("publish", "the title and the author must be UTF-8 text");
  std::string game = games[0];
  // The name as typed comes first; "bell" becomes "bell.mlx" only when there is no "bell" and
  // "bell.mlx" exists.
  if (!fs::exists(game) && fs::exists(game + ".mlx")) game += ".mlx";
  if (output.empty()) output = page_file_for(game);

  const std::optional<std::string> page_path = player_page_path();
  if (!page_path) {
    std::cerr << "morlix publish: this morlix has no player page: it was built without "
                 "Emscripten (docs/publish.md says how to build it in)\n";
    return 1;
  }

  // The game's bytes, and every file they came from: the page is never
  // written over one of them.
  std::vector<uint8_t> data;
  // The template is listed as well, so -o cannot replace the player page itself.
  std::vector<std::string> inputs{game, *page_path};
  std::string source_title;
  // The comparison is exact: any other extension, even ".DAT", is compiled as source. A data file
  // leaves source_title empty.
  if (fs::path(game).extension() == ".dat") {
    std::string problem;
    if (!read_data_file_bytes(game, data, problem)) {
      std::cerr << "morlix publish: " << problem << "\n";
      return 1;
    }
  } else {
    frontend::Options options;
    options.main_file = game;
    options.include_dirs = include_dirs;
    options.library_dirs.push_back(library_dir());
    options.symbols = false;
    DiskFileSystem disk;
    const frontend::Result result = frontend::compile(options, disk);
    // Printed before the status is looked at, so that diagnostics of a successful compile show
    // too. Colour needs a terminal and no NO_COLOR, which counts even when set to nothing.
    std::cerr << frontend::render_diagnostics(
        result.diagnostics, result.sources,
        ::isatty(STDERR_FILENO) == 1 && !std::getenv("NO_COLOR"));
    if (result.exit_status() != 0) {
      std::cerr << "morlix publish: " << game << " did not compile; no page written\n";
      return 1;
    }
    data = result.data_file;
    for (const auto& [name, text] : result.sources)
      inputs.push_back(name);
    if (auto main = result.sources.find(game); main != result.sources.end())
      source_title = title_from_source(main->second);
  }
  // Freshly compiled bytes are loaded too: this catches a game that could not be played before it
  // is put in a page, and supplies the name used as the last choice of title.
  const runtime::LoadResult loaded = runtime::load_game(data);
  if (!loaded.game) {
    std::cerr << "morlix publish: " << game << " cannot be played:\n";
    for (const std::string& error : loaded.errors)
      std::cerr << "  " << error << "\n";
    return 1;
  }

  // The order of these steps is the order of precedence, as each fills only an empty title. For a
  // plain "bell.mlx" the parent path is empty, and morlix.json is looked for in the current
  // folder.
  read_project(fs::path(game).parent_path(), title, author);
  // A source comment may hold bytes that are not UTF-8; the game's name is used then.
  if (title.empty() && is_utf8(source_title)) title = source_title;
  if (title.empty()) title = loaded.game->name;

  DiskFileSystem disk;
  // Goes through identify rather than comparing strings, since one file can be spelled several
  // ways, such as bell.dat and ./bell.dat. It has to follow the compile, which adds the sources to
  // inputs.
  const std::optional<FileId> out_id = disk.identify(output);
  for (const std::string& input : inputs) {
    if (same_file(out_id, disk.identify(input))) {
      std::cerr << "morlix publish: the page would overwrite " << input
                << ", which it is made from; name another with -o\n";
      return 1;
    }
  }
  const std::optional<std::string> page_template = read_text(*page_path);
  // An unreadable template and one that fill_player_page refuses both end as an empty page, hence
  // the single message below.
  const std::optional<std::string> page =
      page_template ? fill_player_page(*page_template, {title, author, data}) : std::nullopt;
  if (!page) {
    std::cerr << "morlix publish: the player page " << *page_path << " is unreadable or damaged\n";
    return 1;
  }
  std::string problem;
  if (!write_replacing(output, *page, problem)) {
    std::cerr << "morlix publish: cannot write " << output << ": " << problem << "\n";
    return 1;
  }
  std::cout << "morlix publish: wrote " << output << " (" << page->size() << " bytes, \"" << title
            << "\"" << (author.empty() ? "" : " by " + author) << ")\n";
  return 0;
}

}  // namespace morlix::cli
