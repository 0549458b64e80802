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
  # An install registers the installed library for the user who installs, in the user's
  # registry (~/.config/pubs-suite/registry.ini, or $PUBS_SUITE_HOME/registry.ini).
  install(TARGETS ${target} LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
  install(CODE "
    if(DEFINED ENV{PUBS_SUITE_HOME})
      set(registry \"\$ENV{PUBS_SUITE_HOME}/registry.ini\")
    elseif(DEFINED ENV{XDG_CONFIG_HOME})
      set(registry \"\$ENV{XDG_CONFIG_HOME}/pubs-suite/registry.ini\")
    else()
      set(registry \"\$ENV{HOME}/.config/pubs-suite/registry.ini\")
    endif()
    get_filename_component(folder \"\${registry}\" DIRECTORY)
    file(MAKE_DIRECTORY \"\${folder}\")
    execute_process(COMMAND \"$<TARGET_FILE:regsvr>\" --registry \"\${registry}\"
                    \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBDIR}/$<TARGET_FILE_NAME:${target}>\"
                    COMMAND_ERROR_IS_FATAL ANY)")
endfunction()
