// The language server's latency: from a change to a document to the
// diagnostics published for it, on the largest game the data file format
// allows, over a long editing session; and the server's resident memory as
// the session goes on, which must stay flat.
//
//   lsp_bench [SOURCE.mlx] [CHANGES] [--no-scaling]
//
// The source defaults to the generated largest game (bench/generate.py,
// which bench/run.sh writes to build/bench/sources). Each change types one
// character into a comment at the end of the file or deletes it again, as
// an editor sends it: an incremental change, then the server's idle moment,
// in which it compiles and publishes. --no-scaling leaves out the last
// part (how the outline's and opening's costs grow), for profiling the
// changes alone.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

#include "lsp/documents.h"
#include "lsp/frontend_analyzer.h"
#include "lsp/jsonrpc.h"
#include "lsp/server.h"
#include "lsp/workspace.h"

namespace {

using morlix::lsp::json;
using Clock = std::chrono::steady_clock;

long resident_kib() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  }
  return -1;
}

// The CPU time this thread has used, in milliseconds: on a machine shared
// with other work it varies less than the time on the clock.
double cpu_ms() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

long minor_faults() {
  rusage usage{};
  getrusage(RUSAGE_THREAD, &usage);
  return usage.ru_minflt;
}

double percentile(std::vector<double> values, double p) {
  std::sort(values.begin(), values.end());
  size_t index = static_cast<size_t>(p * static_cast<double>(values.size() - 1) + 0.5);
  return values[index];
}

}  // namespace

// How the costs grow: the outline of a document of 2,000 and 8,000
// statements, and opening 250 and 500 small documents, each a game of its
// own, in CPU time. Linear is a ratio of 4 and 2.
void scaling() {
  namespace fs = std::filesystem;
  auto cpu_of = [](auto&& work) {
    double start = cpu_ms();
    work();
    return cpu_ms() - start;
  };
  auto session = [](morlix::lsp::Analyzer& analyzer, auto&& body) {
    morlix::lsp::Server server(analyzer, [](const std::string&) {});
    auto send = [&](const json& message) { server.handle(morlix::lsp::dump(message)); };
    send({{"jsonrpc", "2.0"},
          {"id", 1},
          {"method", "initialize"},
          {"params", {{"capabilities", json::object()}}}});
    body(server, send);
  };
  morlix::lsp::FrontendAnalyzer analyzer;
  fs::path dir = fs::temp_directory_path() / ("morlix-lsp-bench-" + std::to_string(::getpid()));
  double outline[2] = {0, 0};
  for (int round = 0; round < 2; ++round) {
    int statements = round == 0 ? 2000 : 8000;
    std::string text = "(adventure big 1)\n";
    for (int i = 0; i < statements; ++i) {
      text += "(object thing" + std::to_string(i) + " (noun n" + std::to_string(i % 400) +
              ") (method (m" + std::to_string(i) + ") (print \"x\")))\n";
    }
    std::string uri = morlix::lsp::path_to_uri((dir / "outline.mlx").string());
    session(analyzer, [&](morlix::lsp::Server& server, auto& send) {
      send({{"jsonrpc", "2.0"},
            {"method", "textDocument/didOpen"},
            {"params",
             {{"textDocument",
               {{"uri", uri}, {"languageId", "mlx"}, {"version", 1}, {"text", text}}}}}});
      server.idle();
      server.background();
      auto outline_request = [&] {
        send({{"jsonrpc", "2.0"},
              {"id", 2},
              {"method", "textDocument/documentSymbol"},
              {"params", {{"textDocument", {{"uri", uri}}}}}});
      };
      // Asked once untimed, so that the time is not that of the process's
      // first use of so much memory; then after a change, as an editor
      // asks for it again: the text is read into tokens anew.
      outline_request();
      json end = {{"line", statements + 1}, {"character", 0}};
      send({{"jsonrpc", "2.0"},
            {"method", "textDocument/didChange"},
            {"params",
             {{"textDocument", {{"uri", uri}, {"version", 2}}},
              {"contentChanges", {{{"range", {{"start", end}, {"end", end}}}, {"text", ";"}}}}}}});
      server.idle();
      server.background();
      outline[round] = cpu_of(outline_request);
    });
  }
  std::printf("outline: %.1f ms for 2,000 statements, %.1f ms for 8,000 (ratio %.1f; linear 4)\n",
              outline[0], outline[1], outline[1] / outline[0]);
  double opening[2] = {0, 0};
  for (int round = 0; round < 2; ++round) {
    int documents = round == 0 ? 250 : 500;
    // In a folder of their own inside one of the bench's: the server
    // also looks one folder up for a file that includes them, and the
    // machine's temporary folder, busy with other programs' files, would
    // be listed again and again.
    fs::remove_all(dir);
    fs::create_directories(dir / "rooms");
    std::vector<std::pair<std::string, std::string>> rooms;  // written before they are opened
    for (int i = 0; i < documents; ++i) {
      std::string name = (dir / "rooms" / ("room" + std::to_string(i) + ".mlx")).string();
      std::string text = "(adventure r" + std::to_string(i) + " 1)\n(object o (noun o))\n";
      std::ofstream(name) << text;
      rooms.push_back({morlix::lsp::path_to_uri(name), text});
    }
    session(analyzer, [&](morlix::lsp::Server& server, auto& send) {
      opening[round] = cpu_of([&] {
        for (const auto& [uri, text] : rooms) {
          send({{"jsonrpc", "2.0"},
                {"method", "textDocument/didOpen"},
                {"params",
                 {{"textDocument",
                   {{"uri", uri}, {"languageId", "mlx"}, {"version", 1}, {"text", text}}}}}});
          server.idle();
          server.background();
        }
      });
    });
  }
  fs::remove_all(dir);
  std::printf("opening documents: %.1f ms for 250, %.1f ms for 500 (ratio %.1f; linear 2)\n",
              opening[0], opening[1], opening[1] / opening[0]);
}

int main(int argc, char** argv) {
  std::string path = argc > 1 ? argv[1] : MORLIX_BENCH_SOURCES "/largest.mlx";
  int changes = argc > 2 ? std::atoi(argv[2]) : 5000;
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "lsp_bench: cannot read %s (run bench/generate.py first)\n", path.c_str());
    return 1;
  }
  std::ostringstream read;
  read << in.rdbuf();
  std::string text = read.str();
  std::string uri = morlix::lsp::path_to_uri(morlix::lsp::normal_path(path));

  morlix::lsp::FrontendAnalyzer analyzer;
  size_t published = 0, diagnostics = 0;
  morlix::lsp::Server server(analyzer, [&](const std::string& body) {
    if (body.find("\"textDocument/publishDiagnostics\"") != std::string::npos) {
      ++published;
      diagnostics = json::parse(body)["params"]["diagnostics"].size();
    }
  });
  auto send = [&](const json& message) { server.handle(morlix::lsp::dump(message)); };
  send({{"jsonrpc", "2.0"},
        {"id", 1},
        {"method", "initialize"},
        {"params", {{"capabilities", json::object()}}}});
  send({{"jsonrpc", "2.0"}, {"method", "initialized"}, {"params", json::object()}});
  send({{"jsonrpc", "2.0"},
        {"method", "textDocument/didOpen"},
        {"params",
         {{"textDocument",
           {{"uri", uri}, {"languageId", "mlx"}, {"version", 1}, {"text", text}}}}}});
  server.idle();
  if (published == 0) {
    std::fprintf(stderr, "lsp_bench: nothing was published on open\n");
    return 1;
  }

  // The last line, where the typing happens: a comment.
  size_t lines = static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
  send({{"jsonrpc", "2.0"},
        {"method", "textDocument/didChange"},
        {"params",
         {{"textDocument", {{"uri", uri}, {"version", 2}}},
          {"contentChanges",
           {{{"range",
              {{"start", {{"line", lines}, {"character", 0}}},
               {"end", {{"line", lines}, {"character", 0}}}}},
             {"text", "; "}}}}}}});
  server.idle();

  std::vector<double> milliseconds, cpu_milliseconds, faults;
  long memory_start = resident_kib(), memory_tenth = 0;
  for (int i = 0; i < changes; ++i) {
    bool type = i % 2 == 0;
    json range = {{"start", {{"line", lines}, {"character", 2}}},
                  {"end", {{"line", lines}, {"character", type ? 2 : 3}}}};
    json message = {{"jsonrpc", "2.0"},
                    {"method", "textDocument/didChange"},
                    {"params",
                     {{"textDocument", {{"uri", uri}, {"version", 3 + i}}},
                      {"contentChanges", {{{"range", range}, {"text", type ? "x" : ""}}}}}}};
    std::string body = morlix::lsp::dump(message);
    size_t before = published;
    Clock::time_point start = Clock::now();
    double cpu_start = cpu_ms();
    long faults_start = minor_faults();
    server.handle(body);
    server.idle();
    Clock::time_point end = Clock::now();
    cpu_milliseconds.push_back(cpu_ms() - cpu_start);
    faults.push_back(static_cast<double>(minor_faults() - faults_start));
    if (published != before + 1) {
      std::fprintf(stderr, "lsp_bench: change %d published %zu times\n", i, published - before);
      return 1;
    }
    milliseconds.push_back(std::chrono::duration<double, std::milli>(end - start).count());
    // What the server does next while no message waits: the names.
    server.background();
    if (i + 1 == changes / 10) memory_tenth = resident_kib();
  }
  long memory_end = resident_kib();

  // The compilation alone, as the server asks for it: what is left of the
  // time above is the server's own (changes, positions, JSON).
  std::vector<double> compile_ms, compile_cpu_ms;
  morlix::lsp::Overlay overlay{{morlix::lsp::normal_path(path), text}};
  for (int i = 0; i < std::max(changes / 10, 10); ++i) {
    Clock::time_point start = Clock::now();
    double cpu_start = cpu_ms();
    analyzer.analyse_diagnostics_first(morlix::lsp::normal_path(path), overlay, {});
    compile_ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    compile_cpu_ms.push_back(cpu_ms() - cpu_start);
  }
  std::printf("source: %s (%zu bytes, %zu lines), %zu diagnostics\n", path.c_str(), text.size(),
              lines, diagnostics);
  std::printf(
      "change to published diagnostics over %d changes: median %.2f ms, p95 %.2f ms, "
      "max %.2f ms\n",
      changes, percentile(milliseconds, 0.5), percentile(milliseconds, 0.95),
      *std::max_element(milliseconds.begin(), milliseconds.end()));
  std::printf("  in CPU time: median %.2f ms, p95 %.2f ms\n", percentile(cpu_milliseconds, 0.5),
              percentile(cpu_milliseconds, 0.95));
  std::printf("  page faults per change: median %.0f, p95 %.0f\n", percentile(faults, 0.5),
              percentile(faults, 0.95));
  std::printf(
      "of which the frontend's compilation and its diagnostics: median %.2f ms (CPU %.2f ms)\n",
      percentile(compile_ms, 0.5), percentile(compile_cpu_ms, 0.5));
  std::printf(
      "resident memory: %ld KiB after opening, %ld KiB after %d changes, %ld KiB after %d\n",
      memory_start, memory_tenth, changes / 10, memory_end, changes);
  if (!(argc > 3 && std::string(argv[3]) == "--no-scaling")) scaling();
  return 0;
}
