// What the feature files give the server's table of requests beside their
// handlers: the options of the capabilities that are more than "true".
#pragma once

#include "lsp/jsonrpc.h"

namespace morlix::lsp {

json semantic_tokens_options();  // semantic_tokens.cpp: the legend

}  // namespace morlix::lsp
