# Part of an install: writes the freedesktop entries of the suite with the absolute path of each
# program under the prefix being installed to, and installs them (so they are in the manifest
# an uninstall reads). The variables come from the install(CODE) before this script.
foreach(entry IN LISTS PUBS_DESKTOP_ENTRIES)
  if(entry STREQUAL "")
    continue()  # a program that is not built
  endif()
  string(REPLACE "|" ";" fields "${entry}")
  list(GET fields 0 file)
  list(GET fields 1 ENTRY_NAME)
  list(GET fields 2 ENTRY_COMMENT)
  list(GET fields 3 executable)
  list(GET fields 4 ENTRY_ICON)
  list(LENGTH fields count)
  set(ENTRY_EXTRA "")
  if(count GREATER 5)
    list(GET fields 5 ENTRY_EXTRA)
  endif()
  # A quoted argument of Exec escapes ", `, $ and \ with a backslash; readers undo the value's
  # own escapes first, so each backslash is then doubled. % starts a field code: %% is one %.
  set(path "${CMAKE_INSTALL_PREFIX}/${PUBS_INSTALL_BINDIR}/${executable}")
  string(REGEX REPLACE "([\"`$\\\\])" "\\\\\\1" path "${path}")
  string(REPLACE "\\" "\\\\" path "${path}")
  string(REPLACE "%" "%%" path "${path}")
  set(ENTRY_EXEC "\"${path}\"")
  configure_file("${PUBS_DESKTOP_TEMPLATE}" "${PUBS_DESKTOP_STAGING}/${file}.desktop" @ONLY)
  file(INSTALL "${PUBS_DESKTOP_STAGING}/${file}.desktop"
       DESTINATION "${CMAKE_INSTALL_PREFIX}/${PUBS_INSTALL_DATADIR}/applications")
endforeach()
