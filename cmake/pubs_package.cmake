# The Debian package, pubs-suite_VERSION_ARCH.deb, built by CPack from the install rules
# (scripts/setup package). It installs into /usr: the programs into /usr/bin, the libraries
# into the private /usr/lib/pubs-suite, the sample CodeValues.mdb read-only beside Codepickdemo.
# Its dependencies are those dpkg-shlibdeps finds for every program and library, and the Qt
# platform plug-ins a window program needs, which no library links. The maintainer scripts
# (packaging/debian) register the components in the system registry once installed and
# unregister them before removal; the package's own version comes from its changelog, whose
# first entry must be this project's version.
set(PUBS_PACKAGE_FOLDER ${PROJECT_SOURCE_DIR}/packaging/debian)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PUBS_PACKAGE_FOLDER}/changelog)
file(STRINGS ${PUBS_PACKAGE_FOLDER}/changelog changelog_top LIMIT_COUNT 1)
if(NOT changelog_top MATCHES "^pubs-suite \\(([^-]+)-([0-9]+)\\)")
  message(FATAL_ERROR "packaging/debian/changelog does not start with an entry \"pubs-suite (VERSION-REVISION)\"")
endif()
if(NOT CMAKE_MATCH_1 STREQUAL PROJECT_VERSION)
  message(FATAL_ERROR "packaging/debian/changelog starts with version ${CMAKE_MATCH_1}, the project is "
                      "${PROJECT_VERSION}: add an entry for ${PROJECT_VERSION} at its top")
endif()
set(CPACK_DEBIAN_PACKAGE_RELEASE ${CMAKE_MATCH_2})

# The documents every Debian package carries, installed by any install.
set(PUBS_DOC_FOLDER ${CMAKE_INSTALL_DATADIR}/doc/pubs-suite)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/changelog.Debian.gz
  COMMAND gzip -9nc ${PUBS_PACKAGE_FOLDER}/changelog > ${CMAKE_BINARY_DIR}/changelog.Debian.gz
  DEPENDS ${PUBS_PACKAGE_FOLDER}/changelog
  VERBATIM)
add_custom_target(package_changelog ALL DEPENDS ${CMAKE_BINARY_DIR}/changelog.Debian.gz)
install(FILES ${PUBS_PACKAGE_FOLDER}/copyright ${CMAKE_BINARY_DIR}/changelog.Debian.gz
        DESTINATION ${PUBS_DOC_FOLDER})

# The maintainer scripts name each component library as the package installs it.
get_property(components GLOBAL PROPERTY PUBS_COMPONENTS)
set(PUBS_PACKAGE_COMPONENTS "")
foreach(target IN LISTS components)
  string(APPEND PUBS_PACKAGE_COMPONENTS " /usr/${CMAKE_INSTALL_LIBDIR}/$<TARGET_FILE_NAME:${target}>")
endforeach()
string(STRIP "${PUBS_PACKAGE_COMPONENTS}" PUBS_PACKAGE_COMPONENTS)
foreach(script IN ITEMS postinst prerm)
  file(READ ${PUBS_PACKAGE_FOLDER}/${script}.in text)
  string(REPLACE "@PUBS_PACKAGE_COMPONENTS@" "${PUBS_PACKAGE_COMPONENTS}" text "${text}")
  file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/package/${script} CONTENT "${text}")
endforeach()
configure_file(${PUBS_PACKAGE_FOLDER}/postrm ${CMAKE_BINARY_DIR}/package/postrm COPYONLY)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME pubs-suite)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Pubs Suite developers <developers@pubs-suite.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "desktop programs that look at and maintain a publishing database")
set(CPACK_PACKAGE_DESCRIPTION "Pubs Suite is a set of small desktop programs that look at and maintain
a publishing database: its authors, publishers, titles and accounts. Each
program does one job: Penroll lists every author, Quillbench edits them,
Deskfront maintains them through the author component Clerkhall, Sheafsend
sends many changes in one batch, Transaction moves money between accounts,
and others browse publishers, show titles by royalty and change passwords.
.
The suite runs on its own embedded database (SQLite) out of the box, or on a
PostgreSQL or SQL Server database reached through ODBC. The launcher, Pubs
Suite in the Office menu, starts the programs and edits the settings.")
set(CPACK_INSTALL_PREFIX /usr)
# The install code runs under DESTDIR with the real prefix, so the menu entries name /usr/bin.
set(CPACK_SET_DESTDIR ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION database)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Qt's own texts (its buttons, its dialogs) in the language the suite's translations speak.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, qt6-translations-l10n")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "odbc-postgresql")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "tdsodbc, gnome-keyring")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA
    ${CMAKE_BINARY_DIR}/package/postinst ${CMAKE_BINARY_DIR}/package/prerm ${CMAKE_BINARY_DIR}/package/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_PRE_BUILD_SCRIPTS ${PUBS_PACKAGE_FOLDER}/compress_manual_pages.cmake)
include(CPack)
