# pubs_register_component(TARGET)
#
# Makes shared library TARGET a component library: its symbols are hidden, so it exports its
# four entry points and nothing else, and after each build regsvr registers it in the build
# tree's registry, bin/registry.ini beside the programs, where the runtime looks first when a
# program runs from the build tree. An install registers it too (pubs_install_registrations).
function(pubs_register_component target)
  set_target_properties(${target} PROPERTIES CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND regsvr --registry ${CMAKE_BINARY_DIR}/bin/registry.ini $<TARGET_FILE:${target}>
    COMMENT "Registering component ${target}"
    VERBATIM)
  add_dependencies(${target} regsvr)
  install(TARGETS ${target} LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
  set_property(GLOBAL APPEND PROPERTY PUBS_COMPONENTS ${target})
endfunction()

# pubs_install_registrations()
#
# Called after regsvr's install rule: an install registers each component library it installed
# in the system registry of its prefix, which every user reads, by the installed regsvr
# --system, as an administrator would. A staged install (DESTDIR, as a package is built)
# registers nothing: the library is not yet where it will be used, and the package's own
# scripts register it once installed.
function(pubs_install_registrations)
  get_property(components GLOBAL PROPERTY PUBS_COMPONENTS)
  foreach(target IN LISTS components)
    install(CODE "
      if(\"\$ENV{DESTDIR}\" STREQUAL \"\")
        execute_process(COMMAND \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/regsvr\" --system
                                \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBDIR}/$<TARGET_FILE_NAME:${target}>\"
                        COMMAND_ERROR_IS_FATAL ANY)
      endif()")
  endforeach()
endfunction()
