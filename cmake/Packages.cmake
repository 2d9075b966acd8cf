# The packages of the release build (docs/publish.md#packages): a .deb and a
# .tar.gz of the four programs, the library, the manual pages, the player
# page of `morlix publish`, the Vim files and the VS Code extension, made by
# `cmake --workflow --preset packages`. Their version is the project's, set
# once in project() at the top of CMakeLists.txt; the programs' own texts
# (morlixc's banner) are not derived from it and stay as they are.

# Vim finds them in Debian's system-wide folder for add-ons.
install(DIRECTORY ${PROJECT_SOURCE_DIR}/editors/vim/ DESTINATION share/vim/vimfiles)

# The VS Code extension, packaged by vsce from the locked npm packages
# (editors/textmate/package.sh): built by the packages preset, not by ALL,
# since it needs npm. `code --install-extension` installs it from
# share/morlix/editors. Optional for `cmake --install`; the packages check
# that it is there (PackageCheck.cmake).
set(MORLIX_VSIX ${PROJECT_SOURCE_DIR}/editors/textmate/morlix-language.vsix)
add_custom_target(morlix_vsix
  COMMAND bash ${PROJECT_SOURCE_DIR}/editors/textmate/package.sh
  BYPRODUCTS ${MORLIX_VSIX}
  COMMENT "Packaging the VS Code extension")
install(FILES ${MORLIX_VSIX} DESTINATION share/morlix/editors OPTIONAL)

set(CPACK_PACKAGE_NAME morlix)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The morlix project")
set(CPACK_PACKAGE_CONTACT "The morlix project")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
  "toolchain for text adventures in a small Lisp-like language")
set(CPACK_PACKAGE_DESCRIPTION "The compiler (morlixc), the data file inspector (morlixdump), \
the interpreter (morlixrun) and the author's command (morlix: build, run, test, dump, lsp, new, \
publish), the standard library, the player page that publishes a game as one web page, \
manual pages, Vim files and the VS Code extension.")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_GENERATOR DEB TGZ)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION devel)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
# The packages preset builds what they hold first (the programs, the player
# page, the extension); cpack's install must not build the whole tree, tests
# and all, on top of that (nor must the install target: `cmake --install`
# after a build, as ever).
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/PackageCheck.cmake)
include(CPack)
