# The suite's translations: translations/pubs-suite_LANGUAGE.ts, one catalogue of every text a
# user sees (the programs', the components', the launcher's and those of the shared windows and
# settings), kept up to date with lupdate and built with lrelease into resources of `target`,
# which every program links, under :/pubs/translations.
#
#   cmake --build --preset debug --target update_translations
#
# reads the sources anew into every .ts file; a text that is new, or changed, is then marked
# unfinished there until it is translated (tst_translations fails while one is). The files hold
# no source locations, so an edit elsewhere in a source leaves them as they are.
#
# The texts' own language, English, has a file too, pubs-suite_en.ts, of only the forms a text
# takes for a count ("1 author", "2 authors"), which lupdate keeps with -pluralonly: the source
# texts hold "%n author(s)", which no user should see.
#
# Texts that do not stand in C++ are read by lupdate from sources the build writes: the
# launcher's program descriptions (launcher/programs.txt) and the captions of stored forms.
set(PUBS_LANGUAGES de)

function(pubs_add_translations target)
  set(folders platform/forms contracts ${PUBS_PROGRAM_FOLDERS})
  set(sources "")
  foreach(folder IN LISTS folders)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${folder}/*.cpp ${PROJECT_SOURCE_DIR}/${folder}/*.h)
    list(FILTER found EXCLUDE REGEX "/(tests|testing)/")
    list(APPEND sources ${found})
  endforeach()
  list(APPEND sources ${CMAKE_BINARY_DIR}/launcher/suite_programs.cpp
       ${CMAKE_BINARY_DIR}/code_combo_demo/frm_test_bound_combo_texts.cpp)
  set(ts_files "")
  foreach(language IN LISTS PUBS_LANGUAGES)
    list(APPEND ts_files ${PROJECT_SOURCE_DIR}/translations/pubs-suite_${language}.ts)
  endforeach()
  set(plurals ${PROJECT_SOURCE_DIR}/translations/pubs-suite_en.ts)
  qt_add_lupdate(${target} TS_FILES ${ts_files} SOURCES ${sources} INCLUDE_DIRECTORIES ${PROJECT_SOURCE_DIR}
                 OPTIONS -locations none -no-obsolete)
  qt_add_lupdate(${target}_plurals TS_FILES ${plurals} SOURCES ${sources} INCLUDE_DIRECTORIES ${PROJECT_SOURCE_DIR}
                 OPTIONS -locations none -no-obsolete -pluralonly)
  qt_add_lrelease(${target} TS_FILES ${ts_files} ${plurals} QM_FILES_OUTPUT_VARIABLE qm_files)
  qt_add_resources(${target} ${target}_translations PREFIX /pubs/translations BASE ${CMAKE_CURRENT_BINARY_DIR}
                   FILES ${qm_files})
  # What tst_translations reads the sources with, as update_translations does.
  list(JOIN sources "\n" lines)
  file(WRITE ${CMAKE_BINARY_DIR}/translations/sources.lst "${lines}\n")
endfunction()

# Writes `output`, a source that only lupdate reads, naming each caption of the stored form
# `form` (the lines `caption = "..."`) in the context of the form's name, under which the
# window translates them.
function(pubs_stored_form_texts form output)
  file(STRINGS ${form} lines REGEX "^(form |caption = )")
  set(context "")
  set(texts "// Made by the build from ${form}: its captions, for lupdate.\n")
  foreach(line IN LISTS lines)
    if(line MATCHES "^form (.+)$")
      set(context ${CMAKE_MATCH_1})
    elseif(line MATCHES "^caption = (\".*\")$")
      string(APPEND texts "QT_TRANSLATE_NOOP(\"${context}\", ${CMAKE_MATCH_1})\n")
    endif()
  endforeach()
  file(WRITE ${output} "${texts}")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${form})
endfunction()
