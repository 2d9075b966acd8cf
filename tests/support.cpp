/*
 * Runs whole compilations in memory and turns their results into plain values a test can compare.
 * compile() keeps the console text, the status and the outputs; messages() and statistic() cut
 * pieces out of the console text, while file() and code_text() decode the game.dat among the
 * outputs. located() goes the other way and builds the text that a diagnostic should have in
 * messages().
 */
#include "support.h"

#include <sstream>

#include "datafile/reader.h"

namespace morlix::test {

std::vector<std::pair<std::string, uint16_t>> DataFile::words() const {
  std::vector<std::pair<std::string, uint16_t>> result;
  for (const DictionaryEntry& entry : model().dictionary)
    result.emplace_back(entry.spelling, entry.word);
  return result;
}

std::vector<uint16_t> DataFile::word_list(uint16_t node) const {
  std::vector<uint16_t> result;
  // A list ends at node 0, so node 0 itself gives an empty result. The guard bounds the walk by
  // the size of the data space, so links that form a loop cannot hang a test.
  for (size_t guard = 0; node != 0 && guard < data().size(); ++guard) {
    result.push_back(data_word(node + list_node::kValue));
    node = data_word(node + list_node::kNext);
  }
  return result;
}

std::string DataFile::spelling(uint16_t number) const {
  const std::vector<std::string> all = model().spellings(number);
  return all.empty() ? "?" : all.front();
}

std::vector<std::string> DataFile::spellings(const std::vector<uint16_t>& words) const {
  std::vector<std::string> result;
  for (uint16_t w : words)
    result.push_back(spelling(w));
  return result;
}

std::string DataFile::string_at(uint16_t unit) const {
  for (const TextString& string : model().strings)
    if (string.unit == unit) return string.text.substr(0, string.text.find('\0'));
  return "";
}

std::string Compiled::messages() const {
  std::string body = console.substr(kBanner.size());
  // The last match is taken, because an echoed source line may hold the same text earlier on. A
  // run that stopped before its statistics has no match, and its whole body is returned.
  size_t stats = body.rfind("[ words:");
  return stats == std::string::npos ? body : body.substr(0, stats);
}

std::vector<uint8_t> Compiled::code() const {
  // The copy needs a name: file() returns a new object at each call, and both iterators must come
  // from the same living one.
  const DataFile f = file();
  return {f.code().begin() + 1, f.code().end()};
}

std::string Compiled::code_text() const {
  const std::vector<uint8_t>& bytes = outputs.at("game.dat");
  const ReadResult read = read_data_file(bytes);
  const Disassembly d = disassemble(read.file);
  std::string text;
  for (size_t i = 0; i < d.instructions.size(); ++i) {
    const Instruction& ins = d.instructions[i];
    if (i != 0) text += "; ";
    if (d.jump_target[i]) text += std::to_string(ins.offset) + ": ";
    if (ins.mnemonic.empty()) {
      text += "byte " + std::to_string(read.file.code[ins.offset]);
      continue;
    }
    text += ins.mnemonic;
    if (ins.has_value) text += " " + std::to_string(ins.value);
  }
  return text;
}

Compiled compile(const std::string& source, const std::map<std::string, std::string>& includes) {
  std::map<std::string, std::string> inputs = includes;
  // Set after the includes are copied in, so the source replaces an include of the same name.
  inputs["game.mlx"] = source;
  MemoryRun run = compile_in_memory(inputs, {"game"});
  return {run.console, run.status, run.outputs};
}

long statistic(const std::string& console, const std::string& label) {
  size_t at = console.find("[ " + label + ":");
  if (at == std::string::npos) return -1;
  size_t colon = console.find(':', at);
  return std::stol(console.substr(colon + 1));
}

std::string located(const std::string& message, int line, const std::string& echoed,
                    size_t caret_column) {
  std::ostringstream out;
  out << ">>> " << message << " <<<\n>>> in line " << line << " <<<\n" << echoed;
  std::string caret;
  // Tabs are repeated so that the caret lines up at any tab width: "\t(bogus)" with column 8 gives
  // a tab, seven spaces and the caret.
  for (size_t i = 0; i < caret_column; ++i)
    caret += echoed[i] == '\t' ? '\t' : ' ';
  out << caret << "^\n";
  return out.str();
}

}  // namespace morlix::test
