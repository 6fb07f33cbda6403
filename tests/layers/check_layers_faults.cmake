# The layer check must fail on a tree that breaks its table: a small tree is written under WORK
# for each fault (a climb; a cycle; a folder missing from the table), and the check must end
# with an error for each, and pass on the same tree without the fault.
# Run: cmake -DCHECK=<check_layers.cmake> -DWORK=<scratch dir> -P check_layers_faults.cmake
if(NOT CHECK OR NOT WORK)
  message(FATAL_ERROR "usage: cmake -DCHECK=file -DWORK=dir -P check_layers_faults.cmake")
endif()

function(run_case name table expect_fail)
  set(dir "${WORK}/${name}")
  file(WRITE "${dir}/layers.txt" "${table}")
  execute_process(COMMAND ${CMAKE_COMMAND} -DSRC=${dir}/src -DLAYERS=${dir}/layers.txt -P ${CHECK}
                  RESULT_VARIABLE rc OUTPUT_QUIET ERROR_VARIABLE err)
  if(expect_fail AND rc EQUAL 0)
    message(SEND_ERROR "${name}: the check passed a tree that breaks its table")
  elseif(NOT expect_fail AND NOT rc EQUAL 0)
    message(SEND_ERROR "${name}: the check failed a tree that keeps its table:\n${err}")
  endif()
endfunction()

file(REMOVE_RECURSE "${WORK}")
# low <- high: high includes low, low includes only itself.
foreach(case good climb cycle unlisted)
  file(WRITE "${WORK}/${case}/src/low/a.h" "#pragma once\n#include \"low/b.h\"\n")
  file(WRITE "${WORK}/${case}/src/low/b.h" "#pragma once\n")
  file(WRITE "${WORK}/${case}/src/high/c.cpp" "#include \"low/a.h\"\n#include \"c.h\"\n")
endforeach()
file(WRITE "${WORK}/climb/src/low/b.cpp" "#include \"high/c.h\"\n")
file(WRITE "${WORK}/cycle/src/low/b.cpp" "#include \"high/c.h\"\n")
file(WRITE "${WORK}/unlisted/src/side/d.cpp" "#include \"low/b.h\"\n")

run_case(good "low\nhigh\n" FALSE)
run_case(climb "low\nhigh\n" TRUE)
# The same climb read against the reversed table is a climb of the other folder: a two-way
# dependency fails whatever the order.
run_case(cycle "high\nlow\n" TRUE)
run_case(unlisted "low\nhigh\n" TRUE)
