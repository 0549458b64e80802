# pubs_add_test(NAME SOURCES... LIBRARIES... [ENGINES | SERVER])
#
# Builds one Qt Test executable. With ENGINES the same executable is registered twice:
# NAME.sqlite against a fresh SQLite file and NAME.postgresql (label "server") against the
# PostgreSQL server that scripts/test-server started; the engine reaches the test through
# PUBS_TEST_ENGINE, and the test fixture reads it. With SERVER only NAME.postgresql is
# registered, for a test of what only a server has. The PostgreSQL run counts as skipped only for
# the fixture's own "no server" message, so no other skip can hide a failure. Every test reads
# the ODBC drivers from the suite's own odbcinst.ini (platform/sql/testing), not the machine's,
# and the user's data sources from a file of the build's own (ODBCINI), not ~/.odbc.ini: a data
# source pubs there would take the remote-data programs elsewhere, and a test that defines one
# by mistake must not change the user's.
function(pubs_add_test name)
  cmake_parse_arguments(ARG "ENGINES;SERVER" "" "SOURCES;LIBRARIES" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE pubs_options Qt6::Test ${ARG_LIBRARIES})
  set(env "QT_QPA_PLATFORM=offscreen;QT_LOGGING_RULES=qt.qpa.*=false;ODBCINI=${CMAKE_BINARY_DIR}/tests-odbc.ini")
  if(ARG_ENGINES)
    add_test(NAME ${name}.sqlite COMMAND ${name})
    set_tests_properties(${name}.sqlite PROPERTIES ENVIRONMENT "${env};PUBS_TEST_ENGINE=sqlite"
                         LABELS "sqlite")
  endif()
  if(ARG_ENGINES OR ARG_SERVER)
    add_test(NAME ${name}.postgresql COMMAND ${name})
    set_tests_properties(${name}.postgresql PROPERTIES ENVIRONMENT "${env};PUBS_TEST_ENGINE=postgresql"
                         LABELS "server"
                         SKIP_REGULAR_EXPRESSION "PostgreSQL test server not running")
  else()
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "${env}")
  endif()
endfunction()
