# The player module's build (player/), run by the `player` target of every
# build that has one: `cmake -DSOURCE=player -DBINARY=DIR -DTOOLCHAIN=FILE
# -P cmake/BuildPlayer.cmake`. The presets give it one folder, build/player,
# so that the release, sanitize and wasm builds make the page once and share
# it (it is the same page whatever build asks: Emscripten and its own flags
# make it, not the asking build's compiler). A lock beside the folder keeps
# two builds from running in it at once; the second finds it up to date.
cmake_minimum_required(VERSION 3.25)
foreach(name SOURCE BINARY TOOLCHAIN)
  if(NOT DEFINED ${name})
    message(FATAL_ERROR "BuildPlayer.cmake needs -D${name}=...")
  endif()
endforeach()

get_filename_component(parent ${BINARY} DIRECTORY)
file(MAKE_DIRECTORY ${parent})
file(LOCK ${BINARY}.lock GUARD PROCESS TIMEOUT 900 RESULT_VARIABLE locked)
if(NOT locked EQUAL 0)
  message(FATAL_ERROR "the player's build folder ${BINARY} stays locked: ${locked}")
endif()

# Configured once; after that its own build configures again when its
# CMakeLists.txt changes.
if(NOT EXISTS ${BINARY}/build.ninja)
  execute_process(COMMAND ${CMAKE_COMMAND} -G Ninja -S ${SOURCE} -B ${BINARY}
      -DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN} -DCMAKE_BUILD_TYPE=Release
    COMMAND_ERROR_IS_FATAL ANY)
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build ${BINARY} COMMAND_ERROR_IS_FATAL ANY)
