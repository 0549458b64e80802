# cmake -P check_program_includes.cmake SOURCE_DIR FOLDER...
#
# Fails when a program or component of FOLDER (its tests aside) includes a header of the data
# layer below contracts/: programs reach data through the object models and the settings, and
# take from platform/sql only the error type and the money type the object models hand them.
cmake_minimum_required(VERSION 3.25)
set(allowed "platform/sql/error.h" "platform/sql/currency.h")
set(source_dir "${CMAKE_ARGV3}")
math(EXPR last "${CMAKE_ARGC} - 1")
set(found "")
foreach(index RANGE 4 ${last})
  file(GLOB_RECURSE files "${source_dir}/${CMAKE_ARGV${index}}/*.h" "${source_dir}/${CMAKE_ARGV${index}}/*.cpp"
       "${source_dir}/${CMAKE_ARGV${index}}/*.in")
  foreach(file IN LISTS files)
    file(RELATIVE_PATH relative "${source_dir}" "${file}")
    if(relative MATCHES "/tests/")
      continue()
    endif()
    file(STRINGS "${file}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]platform/sql/")
    foreach(line IN LISTS includes)
      string(REGEX REPLACE "^[^\"<]*[\"<]([^\">]*)[\">].*$" "\\1" header "${line}")
      if(NOT header IN_LIST allowed)
        string(APPEND found "\n  ${relative} includes ${header}")
      endif()
    endforeach()
  endforeach()
endforeach()
if(found)
  message(FATAL_ERROR "Programs reach data through contracts/, not the drivers:${found}")
endif()
