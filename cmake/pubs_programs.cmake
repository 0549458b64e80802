# pubs_built_programs(VAR)
#
# VAR: the executables of the launcher's list (launcher/programs.txt) that this build makes, in
# the list's order. Call it once their directories have been read.
function(pubs_built_programs var)
  file(STRINGS ${PROJECT_SOURCE_DIR}/launcher/programs.txt lines REGEX "^[^#]")
  set(built "")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "\\|.*" "" executable "${line}")
    if(TARGET ${executable})
      list(APPEND built ${executable})
    endif()
  endforeach()
  set(${var} ${built} PARENT_SCOPE)
endfunction()
