# Where cmake --install puts things, and the Debian package built from that
# (scripts/package.sh).
#
# The two shared libraries are the program's own, not a library for others to link: they
# go into a private folder below the library folder, where neither the loader's default
# search nor other packages look, and the programs find them through a RUNPATH relative to
# themselves, so any prefix works.
include(GNUInstallDirs)

set(NIMBREL_PRIVATE_LIBDIR "${CMAKE_INSTALL_LIBDIR}/nimbrel"
    CACHE STRING "The folder below the prefix that holds the program's own shared libraries")

# The component id of the AppStream metainfo file; the desktop entry keeps its plain name,
# which an installed copy is recognised by (platform/PortableCopy.h).
set(NIMBREL_APP_ID "io.github.nimbrel.nimbrel")

# The installed programs' RUNPATH: the private folder, seen from the programs' folder.
file(RELATIVE_PATH _nimbrel_bin_to_lib "/prefix/${CMAKE_INSTALL_BINDIR}"
     "/prefix/${NIMBREL_PRIVATE_LIBDIR}")
set(NIMBREL_PROGRAM_RUNPATH "$ORIGIN/${_nimbrel_bin_to_lib}")
unset(_nimbrel_bin_to_lib)

# Installs the shared libraries both programs load. libnimbrel_user32 needs
# libnimbrel_platform from the same folder: a program's RUNPATH does not serve the
# dependencies of its libraries. Called once every folder has made its targets.
function(nimbrel_install_private_libraries)
  nimbrel_install_binary(nimbrel_platform ${NIMBREL_PRIVATE_LIBDIR} "")
  nimbrel_install_binary(nimbrel_user32 ${NIMBREL_PRIVATE_LIBDIR} "$ORIGIN")
endfunction()

# The CTest test `package`: builds the .deb from this build, checks it with lintian and
# the desktop and AppStream validators, and (as root, outside a sanitizer build) installs
# it on this machine, tries the installed programs and purges it again.
function(nimbrel_add_package_test)
  add_test(NAME package
           COMMAND bash ${PROJECT_SOURCE_DIR}/dist/debian/check-package.sh ${PROJECT_BINARY_DIR}
                   "${NIMBREL_SANITIZE}")
  set_tests_properties(package PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 1200
                                          ENVIRONMENT "NIMBREL_BUS=loopback")
endfunction()
