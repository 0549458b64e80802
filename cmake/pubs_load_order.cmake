# pubs_load_first(TARGET LIBRARY...)
#
# The dynamic linker looks every symbol up in the loaded libraries in the order in which the
# program names them, breadth first. A program that names only the suite's libraries gets the
# C++ runtime, Qt and SQLite behind them, and each of the ten thousand look-ups a start makes in
# those (SQLite alone looks up its own 1,500 functions) first passes through the suite's.
# Executable TARGET names LIBRARY... first, in that order, so those look-ups find them at once:
# 3 % of the instructions of a start of Penroll.
function(pubs_load_first target)
  target_link_options(${target} PRIVATE "LINKER:--push-state,--no-as-needed" ${ARGN} "LINKER:--pop-state")
endfunction()

# What most look-ups of a Qt program are for, in the order that serves them best.
set(PUBS_QT_FIRST_LIBRARIES -lstdc++ $<TARGET_LINKER_FILE:Qt6::Core> $<TARGET_LINKER_FILE:Qt6::Gui>
    $<TARGET_LINKER_FILE:Qt6::Widgets>)
# The suite's programs load SQLite too, through the data layer.
set(PUBS_PROGRAM_FIRST_LIBRARIES ${PUBS_QT_FIRST_LIBRARIES} ${SQLITE3_LINK_LIBRARIES})
