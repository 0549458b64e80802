# cmake -P make_test_homes.cmake FOLDER TEST...
#
# Makes FOLDER/TEST for each test, empty: the home of the test, with its XDG folders at their
# default places and a runtime folder that only its owner may enter.
set(folder "${CMAKE_ARGV3}")
if(NOT IS_ABSOLUTE "${folder}")
  message(FATAL_ERROR "make_test_homes.cmake: no folder for the test homes")
endif()
file(REMOVE_RECURSE "${folder}")
math(EXPR last "${CMAKE_ARGC} - 1")
foreach(index RANGE 4 ${last})
  set(home "${folder}/${CMAKE_ARGV${index}}")
  file(MAKE_DIRECTORY "${home}/.config" "${home}/.local/share" "${home}/.local/state" "${home}/.cache" "${home}/run")
  file(CHMOD "${home}/run" DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
endforeach()
