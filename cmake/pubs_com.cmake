# pubs_register_component(TARGET)
#
# Makes shared library TARGET a component library: its symbols are hidden, so it exports its
# four entry points and nothing else, and after each build regsvr registers it in the build
# tree's registry, bin/registry.ini beside the programs, where the runtime looks first when a
# program runs from the build tree.
function(pubs_register_component target)
  set_target_properties(${target} PROPERTIES CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND regsvr --registry ${CMAKE_BINARY_DIR}/bin/registry.ini $<TARGET_FILE:${target}>
    COMMENT "Registering component ${target}"
    VERBATIM)
  add_dependencies(${target} regsvr)
  # Installing registers for the user who installs, in ~/.config/pubs-suite/registry.ini (or
  # $PUBS_SUITE_HOME/registry.ini): once the suite has install rules for its components, run
  # the installed regsvr on the installed library here, e.g.
  #   install(CODE "execute_process(COMMAND \${CMAKE_INSTALL_PREFIX}/bin/regsvr
  #                 \${CMAKE_INSTALL_PREFIX}/lib/$<TARGET_FILE_NAME:${target}> COMMAND_ERROR_IS_FATAL ANY)")
endfunction()
