// The page `morlix publish` writes: the player page template (built from
// player/, with the interpreter's module inside) with one game put in. The
// playground's Publish fills the same template the same way
// (player/publish.mjs), so both give the same file for the same game.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace morlix::cli {

struct PublishedGame {
  std::string title;   // UTF-8
  std::string author;  // UTF-8; empty for none
  std::span<const uint8_t> data;
};

// The page, or nullopt when the template lacks its places for the game
// (__MORLIX_TITLE__ in its <title>, __MORLIX_GAME__ in a JSON script block).
std::optional<std::string> fill_player_page(std::string_view page, const PublishedGame& game);

// Exposed for the tests: text as a JSON string safe inside a <script> block,
// text for an HTML element, bytes in base64.
std::string script_json_string(std::string_view text);
std::string html_text(std::string_view text);
std::string base64(std::span<const uint8_t> bytes);
// Whether text is well-formed UTF-8.
bool is_utf8(std::string_view text);

}  // namespace morlix::cli
