/*
 * Builds the finished web page from the player template and a game, escaping each text for the
 * place it lands in. fill_player_page finds the two placeholders, puts the title at the first as
 * HTML text, and at the second a JSON object with title, author and the data in base64. The
 * helpers share no state and return new strings. The escaping does not check the encoding, so
 * texts have to pass is_utf8 beforehand, as run_publish does for those from the command line or a
 * source comment.
 */
#include "published_page.h"

#include <cstdio>

namespace morlix::cli {

namespace {

// Both must match the template to the letter, with the title's place first.
constexpr std::string_view kTitlePlace = "__MORLIX_TITLE__";
constexpr std::string_view kGamePlace = "__MORLIX_GAME__";

}  // namespace

// Quotes and backslashes escaped, control characters and the characters
// that could end the script block or be read as markup (< > &) as \u
// escapes, and U+2028 and U+2029, which older scripts take for line ends.
std::string script_json_string(std::string_view text) {
  std::string out = "\"";
  for (size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += char(c);
    } else if (c < 0x20 || c == '<' || c == '>' || c == '&') {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
      out += escaped;
    } else if (c == 0xE2 && i + 2 < text.size() && text[i + 1] == '\x80' &&
               (text[i + 2] == '\xA8' || text[i + 2] == '\xA9')) {
      out += text[i + 2] == '\xA8' ? "\\u2028" : "\\u2029";
      // Skips the other two bytes of the three-byte character.
      i += 2;
    } else {
      out += char(c);
    }
  }
  return out + "\"";
}

std::string html_text(std::string_view text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

// Three bytes make four digits, and '=' fills a short last group. For 4D 61, v is 0x4D6100, its
// six-bit groups are 19, 22 and 4, and the result is "TWE=".
std::string base64(std::span<const uint8_t> bytes) {
  static constexpr char kDigits[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  for (size_t i = 0; i < bytes.size(); i += 3) {
    const size_t n = std::min<size_t>(3, bytes.size() - i);
    uint32_t v = uint32_t(bytes[i]) << 16;
    if (n > 1) v |= uint32_t(bytes[i + 1]) << 8;
    if (n > 2) v |= bytes[i + 2];
    out += kDigits[(v >> 18) & 63];
    out += kDigits[(v >> 12) & 63];
    out += n > 1 ? kDigits[(v >> 6) & 63] : '=';
    out += n > 2 ? kDigits[v & 63] : '=';
  }
  return out;
}

bool is_utf8(std::string_view text) {
  // The least code point that needs each number of continuation bytes; a smaller one is an
  // overlong form, such as C0 80 for 0.
  static constexpr uint32_t kLeast[] = {0, 0x80, 0x800, 0x10000};
  for (size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    const size_t extra = c < 0x80         ? 0
                         : (c >> 5) == 6  ? 1
                         : (c >> 4) == 14 ? 2
                         : (c >> 3) == 30 ? 3
                                          : 4;
    // 4 marks a byte that cannot start a character; the second test catches one cut off by the end
    // of the text.
    if (extra == 4 || text.size() - i <= extra) return false;
    // The mask keeps the lead byte's payload: 0x1F, 0x0F or 0x07 for one, two or three further
    // bytes. C3 A9 gives 3, then 3 << 6 | 0x29 = 0xE9.
    uint32_t code = extra ? c & (0x3Fu >> extra) : c;
    for (size_t k = 1; k <= extra; ++k) {
      const unsigned char d = static_cast<unsigned char>(text[i + k]);
      if ((d >> 6) != 2) return false;
      code = (code << 6) | (d & 0x3Fu);
    }
    // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
    if (code < kLeast[extra] || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF) return false;
    i += extra + 1;
  }
  return true;
}

std::optional<std::string> fill_player_page(std::string_view page, const PublishedGame& game) {
  // Both places are looked up in the template before anything is inserted, so a title that
  // contains a placeholder's text is left alone.
  const size_t title = page.find(kTitlePlace);
  const size_t data = page.find(kGamePlace);
  if (title == std::string_view::npos || data == std::string_view::npos || data < title)
    return std::nullopt;
  std::string out;
  out.reserve(page.size() + game.data.size() * 4 / 3 + 256);
  out += page.substr(0, title);
  out += html_text(game.title);
  out += page.substr(title + kTitlePlace.size(), data - title - kTitlePlace.size());
  // The base64 alphabet has nothing that JSON or HTML would need escaped, so the data goes between
  // the quotes as it is.
  out += "{\"title\":" + script_json_string(game.title) +
         ",\"author\":" + script_json_string(game.author) + ",\"data\":\"" + base64(game.data) +
         "\"}";
  out += page.substr(data + kGamePlace.size());
  return out;
}

}  // namespace morlix::cli
