# pubs_add_test(NAME SOURCES... LIBRARIES... [ENGINES | SERVER])
#
# Builds one Qt Test executable. With ENGINES the same executable is registered twice:
# NAME.sqlite against a fresh SQLite file and NAME.postgresql (label "server") against the
# PostgreSQL server that scripts/test-server started; the engine reaches the test through
# PUBS_TEST_ENGINE, and the test fixture reads it. With SERVER only NAME.postgresql is
# registered, for a test of what only a server has. The PostgreSQL run counts as skipped only for
# the fixture's own "no server" message, so no other skip can hide a failure. Every test reads
# the ODBC drivers from the machine's odbcinst.ini, as its packages registered them.
#
# Every test has a home of its own, test-homes/TEST in the build tree, made empty for each run by
# the fixture test test_homes, which ctest adds to any selection of tests: HOME, the XDG folders
# (the runtime folder private, as a session's is), the user's odbc.ini (ODBCINI: unixODBC finds
# ~/.odbc.ini through the user database, not $HOME) and a session bus address that leads nowhere,
# so no test and no program it starts reads or writes the settings, databases, keyring or data
# sources of the user who runs the tests.
set(PUBS_TEST_HOMES ${CMAKE_BINARY_DIR}/test-homes)

function(pubs_add_test name)
  cmake_parse_arguments(ARG "ENGINES;SERVER" "" "SOURCES;LIBRARIES" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE pubs_options Qt6::Test ${ARG_LIBRARIES})
  set(env "QT_QPA_PLATFORM=offscreen;QT_LOGGING_RULES=qt.qpa.*=false")
  if(ARG_ENGINES)
    _pubs_register_test(${name}.sqlite ${name} "${env};PUBS_TEST_ENGINE=sqlite")
    set_tests_properties(${name}.sqlite PROPERTIES LABELS "sqlite")
  endif()
  if(ARG_ENGINES OR ARG_SERVER)
    _pubs_register_test(${name}.postgresql ${name} "${env};PUBS_TEST_ENGINE=postgresql")
    set_tests_properties(${name}.postgresql PROPERTIES LABELS "server"
                         SKIP_REGULAR_EXPRESSION "PostgreSQL test server not running")
  else()
    _pubs_register_test(${name} ${name} "${env}")
  endif()
endfunction()

function(_pubs_register_test test executable env)
  set(home ${PUBS_TEST_HOMES}/${test})
  add_test(NAME ${test} COMMAND ${executable})
  set_tests_properties(${test} PROPERTIES FIXTURES_REQUIRED test_homes ENVIRONMENT
    "${env};HOME=${home};XDG_CONFIG_HOME=${home}/.config;XDG_DATA_HOME=${home}/.local/share;XDG_STATE_HOME=${home}/.local/state;XDG_CACHE_HOME=${home}/.cache;XDG_RUNTIME_DIR=${home}/run;ODBCINI=${home}/.odbc.ini;DBUS_SESSION_BUS_ADDRESS=unix:path=${home}/run/bus")
  set_property(GLOBAL APPEND PROPERTY PUBS_TESTS ${test})
endfunction()

# Adds the fixture test that makes the homes of the tests: called once, after every test.
function(pubs_add_test_homes)
  get_property(tests GLOBAL PROPERTY PUBS_TESTS)
  add_test(NAME test_homes
           COMMAND ${CMAKE_COMMAND} -P ${PROJECT_SOURCE_DIR}/cmake/make_test_homes.cmake ${PUBS_TEST_HOMES} ${tests})
  set_tests_properties(test_homes PROPERTIES FIXTURES_SETUP test_homes)
endfunction()
