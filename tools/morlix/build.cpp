// morlix build: compile a game, with diagnostics on standard error in the
// form editors and build tools read, and the symbol file beside the data file.
#include <unistd.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <sys/mman.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>

#include "commands.h"
#include "frontend/frontend.h"
#include "frontend/source_files.h"
#include "frontend/symbol_file.h"
#include "platform/file_id.h"
#include "platform/replacement_file.h"

namespace morlix::cli {

constexpr std::string_view kBuildHelpOptions =
    R"(usage: morlix build [OPTIONS] GAME.mlx

Compiles GAME.mlx, with the files it includes, into GAME.dat and writes the
symbol file GAME.sym beside it ("morlix build GAME" reads GAME.mlx when
there is no file GAME). The data file is byte for byte the one morlixc
writes for the same source files.

An include line "@NAME" names a file beside the file that holds it; when
there is none, each -I directory is searched in turn, and last the folder
of the standard library, so "@lib/morlix.mlx" needs no option. Warnings
about the library's own files are not shown.

Diagnostics go to standard error, one per line as FILE:LINE:COLUMN: error:
MESSAGE (or warning:, note:), each followed by the source line and a caret
under the place. On success one summary line goes to standard output.

Options:
  -o FILE        write the data file to FILE (its symbol file beside it,
                 with the extension .sym)
  -I DIR         search DIR for include files; may be given more than once
  -v, --verbose  print the compiler's progress lines and statistics
  -Wno-NAME      turn warning NAME off; -WNAME turns it back on
  -Werror, --werror
                 treat warnings as errors
  --color=WHEN   colour the diagnostics: auto (the default: when standard
                 error is a terminal and NO_COLOR is not set), always, never
  --no-symbols   do not write the symbol file

Warnings:
)";

constexpr std::string_view kBuildHelpEnd =
    R"(
Exit status: 0 when the game compiled without errors (and, with -Werror,
without warnings); 1 otherwise, and then no data file is written; 2 for a
wrong command line.
)";

// "  NAME  summary", the summaries wrapped at 79 columns under each other; a
// name too long for its column stands on a line of its own.
static std::string warning_list() {
  constexpr size_t kColumn = 21, kWidth = 79;
  std::string out;
  for (const frontend::WarningInfo& w : frontend::all_warnings()) {
    std::string line = "  " + std::string(w.name);
    if (line.size() + 1 > kColumn) {
      out += line + "\n";
      line.clear();
    }
    line.resize(kColumn, ' ');
    std::string_view rest = w.summary;
    while (!rest.empty()) {
      size_t take = rest.size();
      if (kColumn + take > kWidth) {
        take = rest.rfind(' ', kWidth - kColumn);
        if (take == std::string_view::npos || take == 0)
          take = std::min(rest.size(), kWidth - kColumn);
      }
      line += rest.substr(0, take);
      out += line + "\n";
      rest.remove_prefix(std::min(rest.size(), take + 1));
      line = std::string(kColumn, ' ');
    }
  }
  return out;
}

namespace {

// An explicit choice beats the environment. For "auto", a non-empty NO_COLOR or a TERM of "dumb"
// turns colour off, and an empty NO_COLOR counts as unset. The terminal test is on standard error
// because the diagnostics are written there.
bool want_colour(std::string_view when) {
  if (when == "always") return true;
  if (when == "never") return false;
  const char* no_colour = std::getenv("NO_COLOR");
  if (no_colour && *no_colour) return false;
  const char* term = std::getenv("TERM");
  if (term && std::strcmp(term, "dumb") == 0) return false;
  return ::isatty(STDERR_FILENO) == 1;
}

// Only a final ".mlx" is replaced: "dir/game.mlx" gives "dir/game.dat", beside the source, while
// "game.txt" gives "game.txt.dat". A name that is nothing but ".mlx" is kept whole, so the result
// has a stem.
std::string data_file_for(const std::string& source) {
  std::string base = source;
  if (base.size() > 4 && base.compare(base.size() - 4, 4, ".mlx") == 0)
    base.resize(base.size() - 4);
  return base + ".dat";
}

// Why `output` must not be written: it is one of the files this build read
// (the source, an include, a link to one), which writing would destroy.
// Empty when it may be written.
std::string input_at(const std::string& output, const frontend::Result& result,
                     const std::string& main_file) {
  const std::optional<FileId> target = identify_path(output);
  for (const auto& [name, text] : result.sources) {
    if (!same_file(target, identify_path(name)) &&
        frontend::normal_path(output) != frontend::normal_path(name))
      continue;
    return (name == main_file ? "the source file " : "the include file ") + name;
  }
  return "";
}

// The build's files, each written in full beside its name before either
// takes its place: a failed write (a full disk, `ulimit -f`) leaves the
// previous data and symbol files as they were.
// The symbol file is written a piece at a time as it is made.
bool write_outputs(const std::string& output, const std::string& sym,
                   const frontend::Result& result) {
  ReplacementFile data_file(output), symbol_file(sym);
  std::string problem;
  const std::string* failed = &output;
  bool ok = data_file.open(problem) &&
            data_file.append(result.data_file.data(), result.data_file.size(), problem) &&
            data_file.finish(problem);
  if (ok && !sym.empty()) {
    failed = &sym;
    ok = symbol_file.open(problem) &&
         frontend::write_symbol_file(result,
                                     [&](std::string_view piece) {
                                       return symbol_file.append(piece.data(), piece.size(),
                                                                 problem);
                                     }) &&
         symbol_file.finish(problem);
  }
  if (ok) {
    failed = &output;
    ok = data_file.commit(problem);
  }
  if (ok && !sym.empty()) {
    failed = &sym;
    ok = symbol_file.commit(problem);
  }
  if (!ok) std::cerr << "morlix build: cannot write " << *failed << ": " << problem << "\n";
  return ok;
}

}  // namespace

std::string_view build_help() {
  static const std::string help =
      std::string(kBuildHelpOptions) + warning_list() + std::string(kBuildHelpEnd);
  return help;
}

// A build allocates a few megabytes and frees much of it as it goes (the
// compiler's tables, the symbols once written out). glibc serves large
// blocks from mappings of their own and gives freed memory back to the
// system, so that each was faulted in afresh, page by page: keep it for
// the next allocation instead, as the language server does.
void keep_freed_memory() {
#if defined(__GLIBC__)
  mallopt(M_TRIM_THRESHOLD, 64 << 20);
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
#endif
}

// A main file of this size and more makes a heap of megabytes (the
// compiler's tables, the tokens, the symbol file's records): about this many
// bytes for each of its bytes, and never more than malloc takes from the
// heap rather than a mapping of its own (keep_freed_memory).
constexpr uintmax_t kHugeHeapSource = 256 << 10;
constexpr uintmax_t kHeapPerSourceByte = 16;
constexpr uintmax_t kHugeHeapMost = 24 << 20;

// Most of what a large build allocates is touched once, and each fresh page
// costs a fault (some microseconds where memory is accounted per cgroup):
// half the build's time went there. In huge pages the heap takes one fault
// per 2 MiB instead of 512, so the heap is moved on to a 2 MiB boundary,
// grown there by `bytes` at once, and the kernel asked for huge pages in it
// (as glibc's hugetlb tunable does for a whole process). Where the kernel
// has none to give, or none at all, the pages are small as before.
void heap_in_huge_pages(size_t bytes) {
#if defined(__GLIBC__) && defined(MADV_HUGEPAGE)
  constexpr uintptr_t kHuge = 2 << 20, kPage = 4 << 10;
  // The break is moved to a page short of a boundary; malloc takes that
  // for another user's and begins its next stretch of heap there, so its
  // own header falls in that page and nothing in the huge pages is touched
  // before the advice (a page touched first would keep its 2 MiB small).
  const uintptr_t end = reinterpret_cast<uintptr_t>(sbrk(0));
  const uintptr_t boundary = (end + kPage + kHuge - 1) & ~(kHuge - 1);
  if (sbrk(static_cast<intptr_t>(boundary - kPage - end)) == reinterpret_cast<void*>(-1)) return;
  void* block = std::malloc(bytes);
  const uintptr_t start = reinterpret_cast<uintptr_t>(block);
  const uintptr_t stop = (start + bytes) & ~(kHuge - 1);
  if (block && start < boundary && stop > boundary)
    madvise(reinterpret_cast<void*>(boundary), stop - boundary, MADV_HUGEPAGE);
  std::free(block);
#else
  (void)bytes;
#endif
}

int run_build(const Args& args) {
  keep_freed_memory();
  frontend::Options options;
  std::string output;
  std::string colour = "auto";
  bool verbose = false;
  bool symbols = true;
  std::vector<std::string> sources;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    auto value = [&](std::string_view flag) -> const std::string* {
      if (i + 1 >= args.size()) return nullptr;
      (void)flag;
      return &args[++i];
    };
    if (a == "-o") {
      const std::string* v = value(a);
      if (!v) return usage_error("build", "-o needs a file name");
      output = *v;
    } else if (a == "-I") {
      const std::string* v = value(a);
      if (!v) return usage_error("build", "-I needs a directory");
      options.include_dirs.push_back(*v);
    } else if (a.starts_with("-I")) {
      options.include_dirs.push_back(a.substr(2));
    } else if (a == "-v" || a == "--verbose") {
      verbose = true;
    } else if (a == "-Werror" || a == "--werror") {
      options.warnings_are_errors = true;
    } else if (a.starts_with("-Wno-")) {
      const std::string name = a.substr(5);
      if (!frontend::is_warning_name(name))
        return usage_error("build", "no warning named '" + name + "'");
      options.disabled_warnings.insert(name);
    } else if (a.starts_with("-W")) {
      const std::string name = a.substr(2);
      if (!frontend::is_warning_name(name))
        return usage_error("build", "no warning named '" + name + "'");
      options.disabled_warnings.erase(name);
    } else if (a.starts_with("--color=") || a.starts_with("--colour=")) {
      colour = a.substr(a.find('=') + 1);
      if (colour != "auto" && colour != "always" && colour != "never")
        return usage_error("build", "--color takes auto, always or never");
    } else if (a == "--no-symbols") {
      symbols = false;
    } else if (a.size() > 1 && a[0] == '-') {
      return usage_error("build", "unknown option '" + a + "'");
    } else {
      sources.push_back(a);
    }
  }
  if (sources.empty()) return usage_error("build", "no source file named");
  if (sources.size() > 1) return usage_error("build", "one game at a time");
  options.main_file = sources[0];
  // `morlix build game`, as morlixc is given its sources: game.mlx.
  if (!std::filesystem::exists(options.main_file) &&
      std::filesystem::exists(options.main_file + ".mlx"))
    options.main_file += ".mlx";
  options.library_dirs.push_back(library_dir());
  {
    std::error_code error;
    const uintmax_t size = std::filesystem::file_size(options.main_file, error);
    if (!error && size >= kHugeHeapSource)
      heap_in_huge_pages(std::min(kHeapPerSourceByte * size, kHugeHeapMost));
  }
  // Without the symbol file, nothing needs the symbols; with it, only what
  // it holds (no references), and those are not collected: the file is
  // written straight from the compilation's records.
  options.symbols = symbols;
  options.references = false;
  options.symbols_later = symbols;
  if (output.empty()) output = data_file_for(options.main_file);

  // The compiler's console text is printed as it comes with -v, and not
  // kept otherwise; the diagnostics are written one by one.
  options.keep_console = false;
  if (verbose) options.console_to = stdout;
  DiskFileSystem disk;
  // The result is never freed: the program ends soon after it is used, and
  // taking apart its thousands of strings and vectors only to give the
  // memory back at the exit cost a large build some 2 %. (Held by a static,
  // where a leak checker sees it still reachable.)
  static const frontend::Result* kept = nullptr;
  kept = new frontend::Result(frontend::compile(options, disk));
  const frontend::Result& result = *kept;
  std::fflush(stdout);
  frontend::DiagnosticRenderer renderer(result.sources, want_colour(colour));
  for (const frontend::Diagnostic& d : result.diagnostics)
    std::cerr << renderer.render(d);

  auto count = [](int n, std::string_view what) {
    return std::to_string(n) + " " + std::string(what) + (n == 1 ? "" : "s");
  };
  if (result.exit_status() != 0) {
    std::cerr << "morlix build: " << options.main_file << ": "
              << count(result.error_count, "error");
    if (result.warning_count) std::cerr << ", " << count(result.warning_count, "warning");
    std::cerr << "; no data file written\n";
    return 1;
  }
  // Nothing this build read is written over, and the symbol file never
  // takes the data file's place (`-o game.sym`).
  const std::string sym = symbols ? frontend::symbol_file_name(output) : std::string();
  for (const auto& [what, name] :
       {std::pair<const char*, std::string>{"data file", output}, {"symbol file", sym}}) {
    if (name.empty()) continue;
    if (const std::string input = input_at(name, result, options.main_file); !input.empty()) {
      std::cerr << "morlix build: won't write the " << what << " to " << name << ": it is " << input
                << "; nothing written\n";
      return 1;
    }
  }
  if (!sym.empty() && (frontend::normal_path(sym) == frontend::normal_path(output) ||
                       same_file(identify_path(sym), identify_path(output)))) {
    std::cerr << "morlix build: won't write the symbol file to " << sym
              << ": it is the data file; name the data file otherwise, or pass --no-symbols; "
                 "nothing written\n";
    return 1;
  }
  // Past a file size limit a write fails (EFBIG) instead of ending the run
  // before it can clean up.
  std::signal(SIGXFSZ, SIG_IGN);
  if (!write_outputs(output, sym, result)) return 1;
  const frontend::Statistics s = result.statistics.value_or(frontend::Statistics{});
  std::cout << "morlix build: wrote " << output << " (" << count(s.objects, "object") << ", "
            << count(s.actions, "action") << ", " << s.code << " bytes of code)";
  if (result.warning_count) std::cout << ", " << count(result.warning_count, "warning");
  std::cout << "\n";
  return 0;
}

// Finds the library from the place of the running program, so an installed tree can be moved as a
// whole: /usr/bin/morlix leads to /usr/share/morlix. Otherwise the directory fixed at build time
// is used.
std::string library_dir() {
  std::error_code error;
  // /proc/self/exe is Linux's link to the running program. Passing an error code keeps a failed
  // lookup from throwing, and the function goes on to the fallback.
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  if (!error) {
    const std::filesystem::path installed = self.parent_path().parent_path() / "share/morlix";
    // The library file itself is looked for, as a folder of the right name alone does not show
    // that the library is there.
    if (std::filesystem::exists(installed / "lib/morlix.mlx", error)) return installed.string();
  }
  return MORLIX_LIBRARY_DIR;
}

}  // namespace morlix::cli
