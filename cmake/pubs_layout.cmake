# Where an install puts the suite, and what a build without tests leaves out.
#
# The suite's libraries are its own, for no other program to link: an install puts them into a
# private folder, lib/pubs-suite under the prefix (/usr/lib/pubs-suite in the package), where
# the system's loader does not look, so no unversioned libpubs_sql.so can clash with another
# package's. The folder stands in for GNUInstallDirs' library folder, so every install(TARGETS)
# of a library of the suite lands there. Programs reach it by their RUNPATH; the libraries find
# each other beside themselves (pubs_finish_targets).
set(CMAKE_INSTALL_LIBDIR lib/pubs-suite)
set(CMAKE_INSTALL_RPATH "$ORIGIN/../${CMAKE_INSTALL_LIBDIR}")

# pubs_finish_targets(DIRECTORY)
#
# Called once every target exists, on the top folder: walks the folders below it. Each shared
# library gets the RUNPATH $ORIGIN. With BUILD_TESTING off (CTest's switch; the release preset
# sets it) the folders of tests, of their support (`testing`) and of the benchmarks are left out
# of the default build, which then makes only what running the suite needs: the programs, the
# components and the tools. Their targets are still defined, and built when asked for by name.
function(pubs_finish_targets directory)
  get_filename_component(name ${directory} NAME)
  if(NOT BUILD_TESTING AND name MATCHES "^(tests|testing|bench)$")
    set_property(DIRECTORY ${directory} PROPERTY EXCLUDE_FROM_ALL ON)
  endif()
  get_property(targets DIRECTORY ${directory} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(type MATCHES "^(SHARED|MODULE)_LIBRARY$")
      set_target_properties(${target} PROPERTIES INSTALL_RPATH "$ORIGIN")
    endif()
  endforeach()
  get_property(subdirectories DIRECTORY ${directory} PROPERTY SUBDIRECTORIES)
  foreach(subdirectory IN LISTS subdirectories)
    pubs_finish_targets(${subdirectory})
  endforeach()
endfunction()
