#include "support.h"

#include <sstream>

#include "datafile/reader.h"

namespace morlix::test {

std::vector<std::pair<std::string, uint16_t>> DataFile::words() const {
  std::vector<std::pair<std::string, uint16_t>> result;
  std::vector<uint8_t> d = data();
  uint16_t count = image_word(0);
  for (uint16_t i = 0; i < count; ++i) {
    uint16_t entry = image_word(2u + 2u * i);
    std::string spelling;
    for (size_t p = entry + 2u; d.at(p) != 0; ++p)
      spelling.push_back(static_cast<char>(d[p]));
    result.emplace_back(spelling, get_le16(&d.at(entry)));
  }
  return result;
}

std::vector<uint16_t> DataFile::word_list(uint16_t node) const {
  std::vector<uint16_t> result;
  for (int guard = 0; node != 0 && guard < 10000; ++guard) {
    result.push_back(data_word(node));
    node = data_word(node + 2u);
  }
  return result;
}

std::string DataFile::spelling(uint16_t number) const {
  for (const auto& [text, n] : words())
    if (n == number) return text;
  return "?";
}

std::vector<std::string> DataFile::spellings(uint16_t list) const {
  std::vector<std::string> result;
  for (uint16_t w : word_list(list))
    result.push_back(spelling(w));
  return result;
}

std::string DataFile::string_at(uint16_t unit) const {
  std::string text;
  for (size_t p = kBlockSize + kTextUnit * unit; p < bytes_.size(); ++p) {
    uint8_t b = text_unscramble(bytes_[p]);
    if (b == 0) break;
    text.push_back(static_cast<char>(b));
  }
  return text;
}

std::string Compiled::messages() const {
  std::string body = console.substr(kBanner.size());
  size_t stats = body.rfind("[ words:");
  return stats == std::string::npos ? body : body.substr(0, stats);
}

std::vector<uint8_t> Compiled::code() const {
  std::vector<uint8_t> c = file().code();
  return {c.begin() + 1, c.end()};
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
  for (size_t i = 0; i < caret_column; ++i)
    caret += echoed[i] == '\t' ? '\t' : ' ';
  out << caret << "^\n";
  return out.str();
}

}  // namespace morlix::test
