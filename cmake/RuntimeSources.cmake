# The interpreter's sources (src/runtime), from the project's root: the one
# list that the morlix_runtime library and the player module (player/, its
# own Emscripten build) both compile, so a new file reaches both.
# file_storage.cpp (saved games as files) is the one the player leaves out:
# its saved games live in the browser.
set(MORLIX_RUNTIME_SOURCES
  src/runtime/command.cpp
  src/runtime/dialogue.cpp
  src/runtime/file_storage.cpp
  src/runtime/fused.cpp
  src/runtime/game.cpp
  src/runtime/line.cpp
  src/runtime/lookup_cache.cpp
  src/runtime/machine.cpp
  src/runtime/output.cpp
  src/runtime/parser.cpp
  src/runtime/random.cpp
  src/runtime/save_file.cpp
  src/runtime/session.cpp)
