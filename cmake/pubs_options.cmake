# One interface target carries the warning and sanitizer flags; every target of the suite links it.
add_library(pubs_options INTERFACE)
target_compile_options(pubs_options INTERFACE -Wall -Wextra -Wpedantic -Wno-missing-field-initializers)
option(PUBS_WERROR "Treat warnings as errors" OFF)
if(PUBS_WERROR)
  target_compile_options(pubs_options INTERFACE -Werror)
endif()
option(PUBS_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
if(PUBS_SANITIZE)
  target_compile_options(pubs_options INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer)
  target_link_options(pubs_options INTERFACE -fsanitize=address,undefined)
endif()
target_compile_definitions(pubs_options INTERFACE QT_NO_KEYWORDS)
option(PUBS_FUZZ "Instrument for libFuzzer and build the fuzz targets (clang only)" OFF)
if(PUBS_FUZZ)
  # Every library a target links is instrumented for coverage, so the fuzzer sees inside it;
  # any sanitizer report ends the run.
  target_compile_options(pubs_options INTERFACE -fsanitize=fuzzer-no-link,address,undefined
                         -fno-sanitize-recover=all -fno-omit-frame-pointer)
  target_link_options(pubs_options INTERFACE -fsanitize=address,undefined)
endif()
