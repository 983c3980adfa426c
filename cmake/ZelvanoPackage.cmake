# The Debian package, made by CPack from the install rules:
#   cmake -S . -B build-release -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr
#   cmake --build build-release && (cd build-release && cpack -G DEB)
# scripts/package does all of this. The package holds exactly what `cmake --install` puts under
# the prefix; the layout is in ZelvanoInstallDirs.cmake.

# --- What a Debian package carries besides the program: the copyright and licence statement,
# the changelog, the manual page and the checker's overrides. Installed by `cmake --install` too.
set(packaging_source ${PROJECT_SOURCE_DIR}/packaging)
set(packaging_build ${PROJECT_BINARY_DIR}/packaging)

# The newest changelog entry takes the project's version, written once, in CMakeLists.txt; a
# release gives the entry before it its number and adds its own at the top.

# Debian wants the changelog and the manual page compressed as gzip does it at its best, and
# without a time stamp, so that the same sources make the same package.
function(zelvano_gzip source output)
  configure_file(${packaging_source}/${source} ${packaging_build}/${output} @ONLY)
  execute_process(COMMAND gzip -9nc ${output} WORKING_DIRECTORY ${packaging_build}
    OUTPUT_FILE ${packaging_build}/${output}.gz COMMAND_ERROR_IS_FATAL ANY)
endfunction()
zelvano_gzip(changelog.in changelog)
zelvano_gzip(zelvano.6.in zelvano.6)
configure_file(${packaging_source}/copyright.in ${packaging_build}/copyright @ONLY)
# The page is zelvano(6), as the package is called; the link gives the program's own name,
# Zelvano, a page of that name too.
file(CREATE_LINK zelvano.6.gz ${packaging_build}/Zelvano.6.gz SYMBOLIC)

install(FILES ${packaging_build}/copyright ${packaging_build}/changelog.gz
  DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES ${packaging_build}/zelvano.6.gz ${packaging_build}/Zelvano.6.gz
  DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
install(FILES ${packaging_source}/lintian-overrides
  DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME zelvano)

# A stripped install (CPack strips) also drops the compiler's identification and notes from
# every program and module, as the distribution's own packaging does. Last of the install rules,
# so it sees every file installed before it.
install(CODE "set(zelvano_strip \"${CMAKE_STRIP}\")")
install(CODE [[
  if(CMAKE_INSTALL_DO_STRIP AND zelvano_strip)
    foreach(installed IN LISTS CMAKE_INSTALL_MANIFEST_FILES)
      set(file "$ENV{DESTDIR}${installed}")
      if(NOT IS_SYMLINK "${file}")
        file(READ "${file}" magic LIMIT 4 HEX)
        if(magic STREQUAL "7f454c46")
          execute_process(COMMAND "${zelvano_strip}" --remove-section=.comment
            --remove-section=.note "${file}" COMMAND_ERROR_IS_FATAL ANY)
        endif()
      endif()
    endforeach()
  endif()
]])

# --- The package's control fields.
set(CPACK_PACKAGE_NAME zelvano)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Zelvano developers")
set(CPACK_PACKAGE_CONTACT "The Zelvano developers <${ZELVANO_MAIL_ADDRESS}>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
# Each line becomes one line of the control file: Debian reads them within 80 columns.
string(CONCAT CPACK_PACKAGE_DESCRIPTION
  "A classic 9 x 9 Sudoku game played with the mouse and the menu bar:\n"
  "new puzzles at four levels or with a number of givens of your choice,\n"
  "up to four pencil notes per cell, a check that marks repeated digits,\n"
  "puzzles of your own, and saved games.")
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://${ZELVANO_WEB_HOST}")
# The libraries come from the binaries themselves (dpkg-shlibdeps); the faces that stand in for
# the designed ones are data, so they are named here.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-liberation")
# Opening the web site, the mail link and the donation page goes through the desktop's opener.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils")

include(CPack)
