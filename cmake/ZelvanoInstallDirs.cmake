# Where installing puts things, for `cmake --install` and the Debian package alike. Included
# before any folder reads the GNU install directories.
#
# Debian keeps games in games/ beside bin/ (/usr/games, or /usr/local/games for a local install;
# both are on the distribution's usual PATH). Everything else follows the GNU layout: the banner's
# two modules go to <libdir>/zelvano, and with the prefix /usr the library folder is the
# distribution's multiarch one. The documents go under the package's name, not the project's.
set(CMAKE_INSTALL_BINDIR games CACHE PATH "User executables (games, where Debian keeps games)")
set(CMAKE_INSTALL_DOCDIR share/doc/zelvano CACHE PATH "Documentation root (share/doc/zelvano)")
include(GNUInstallDirs)
set(ZELVANO_MODULES_INSTALL_DIR "${CMAKE_INSTALL_LIBDIR}/zelvano")
# Folders made by installing are open to read whatever the umask of whoever builds: a package's
# folders must not depend on it.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
