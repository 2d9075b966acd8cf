/*
 * Answers a code action request from the diagnostics the client sends back, not from a stored
 * analysis. The wrong and right names are parsed out of each message's text, so the quoting and
 * the "did you mean" wording are a contract with whatever writes those messages. A diagnostic that
 * does not qualify is skipped and the others still get their fixes.
 */
#include "lsp/params.h"
#include "lsp/server.h"

namespace morlix::lsp {

// The quick fixes of "did you mean" diagnostics: the word the message names
// first, replaced by the one it suggests, when the diagnostic's range still
// holds that word.
json Server::code_action(const json& params) {
  std::string uri = uri_member(params);
  const Text* text = text_of(uri);
  if (!text) throw RequestError{ErrorCode::kInvalidParams, "no such document: " + uri};
  const json& diagnostics = member(member(params, "context"), "diagnostics");
  if (!diagnostics.is_array()) {
    throw RequestError{ErrorCode::kInvalidParams, "\"diagnostics\" must be an array"};
  }
  constexpr std::string_view kMeant = "did you mean \"";
  json actions = json::array();
  for (const json& diagnostic : diagnostics) {
    if (!diagnostic.is_object() || !diagnostic.contains("message") ||
        !diagnostic["message"].is_string()) {
      continue;
    }
    std::string message = diagnostic["message"].get<std::string>();
    size_t meant = message.find(kMeant);
    size_t first = message.find('"');
    // The first quoted name must come before the suggestion. For setq of "scroe" ... did you mean
    // "score"?, wrong becomes scroe and right becomes score.
    if (meant == std::string::npos || first >= meant) continue;
    size_t first_end = message.find('"', first + 1);
    size_t meant_end = message.find('"', meant + kMeant.size());
    if (first_end == std::string::npos || meant_end == std::string::npos) continue;
    std::string wrong = message.substr(first + 1, first_end - first - 1);
    std::string right = message.substr(meant + kMeant.size(), meant_end - meant - kMeant.size());
    Range range;
    try {
      range = range_member(diagnostic, "range");
    } catch (const RequestError&) {
      // A malformed range loses this one fix instead of failing the whole request.
      continue;
    }
    size_t start = text->lines->offset(range.start, encoding_);
    size_t end = text->lines->offset(range.end, encoding_);
    // The text may have been edited since the diagnostic was made. Case is ignored, so a name
    // written in capitals still matches a message that gives it in lower case.
    if (end <= start ||
        lower_case(std::string_view(text->text).substr(start, end - start)) != lower_case(wrong)) {
      continue;
    }
    actions.push_back(
        {{"title", "Change \"" + wrong + "\" to \"" + right + "\""},
         {"kind", "quickfix"},
         {"isPreferred", true},
         {"diagnostics", json::array({diagnostic})},
         {"edit",
          {{"changes",
            {{uri, json::array({{{"range", diagnostic["range"]}, {"newText", right}}})}}}}}});
  }
  return actions;
}

}  // namespace morlix::lsp
