# Run by cpack before it makes each package: the files installed but
# optional for `cmake --install` must be in a package.
foreach(file share/morlix/player/player.html share/morlix/editors/morlix-language.vsix
             share/morlix/lib/morlix.mlx bin/morlix bin/morlixc bin/morlixdump bin/morlixrun)
  file(GLOB_RECURSE found "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*/${file}"
    "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/${file}")
  if(NOT found)
    message(FATAL_ERROR "the package lacks ${file}: build it first "
      "(cmake --workflow --preset packages builds the programs, the player page and the VS Code "
      "extension; the player page needs Emscripten)")
  endif()
endforeach()
