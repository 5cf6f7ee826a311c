# Read by ctest once every test program's tests are listed (each list is <program>_TESTS).
# ./dev test runs more tests at once than the machine has cores, since lab tests mostly wait
# for namespaces, emulators and timeouts, and builds Qt for Windows meanwhile. Two kinds of test
# must not run among so many:
#
# - those that judge time or the kernel's queues: a burst of 2000 replies that must all land,
#   a sweep with its waits fifty times shorter, a window that must answer within 200 ms. A
#   starved one fails for lack of a core, not for a fault. Their label gets "-alone"
#   ("lab-tsan-alone"), so that ./dev test runs them first, one at a time (the "-alone" test
#   presets); a plain ctest -j runs them alone too (RUN_SERIAL), first.
# - those whose rounds on a lossy link wait for answers that come late or never: they take
#   little of a core, but one that has to wait for a core misses its deadlines. Their label gets
#   "-lossy", and ./dev test runs them next, side by side with each other only (the "-lossy"
#   test presets). A plain ctest -j starts them first.
# What ./dev test builds in the background meanwhile runs at the idle priority: the kernel
# gives it a core only when no test wants one.
# - none else: every other test makes its own namespaces, its own X display and files.
#
# Under Wine a program runs its tests as one test, unless its dorix_test says TIMED: a program
# with a test listed below among those that run alone says so.
#
# The long tests start first among the others, so that the run does not end waiting for one.

set(dorix_alone
    "^Bursts/LabBurstTest\\."                      # 2000 records sent at once
    "^Runs/LabBurstWindowTest\\."                  # 2000 devices answering one broadcast
    "^LabFloodTest\\."                             # a flood with a 1 s answer, 10 % loss
    "^EndpointTest\\.(Close|NoHandlerRunsAfterClose)"  # Close within 200 ms
    "^WindowTest\\.DuringASweep"                   # answers within 200 ms during a sweep
    "^LabWindowTest\\.(Sweep|Stop)"                # sweeps with their waits fifty times shorter
    "^FieldLabTest\\.(PointToPoint|SweepOf)"       # the same
)
set(dorix_lossy
    "Lossy"                                        # rounds on a lossy link
)
set(dorix_long
    "^FieldLabTest\\.PlanForTwentyNewDevices"
    "^LabCliTest\\.SearchOfOneHostAndSweep"
    "^PlanLabTest\\.EmptyGateway"
    "^FloodTest\\.JunkOfEveryLength"
)

get_cmake_property(dorix_variables VARIABLES)
foreach(dorix_list IN LISTS dorix_variables)
  if(NOT dorix_list MATCHES "_TESTS$")
    continue()
  endif()
  string(REGEX REPLACE "_TESTS$" "" dorix_program "${dorix_list}")
  foreach(dorix_test IN LISTS ${dorix_list})
    foreach(dorix_pattern IN LISTS dorix_alone)
      if(dorix_test MATCHES "${dorix_pattern}")
        # dorix_label_<program>: the program's label, set by the file that includes this one.
        set_tests_properties("${dorix_test}" PROPERTIES RUN_SERIAL ON COST 1000 LABELS
                                                        "${dorix_label_${dorix_program}}-alone")
        break()
      endif()
    endforeach()
    foreach(dorix_pattern IN LISTS dorix_lossy)
      if(dorix_test MATCHES "${dorix_pattern}")
        set_tests_properties("${dorix_test}" PROPERTIES COST 1000 LABELS
                                                        "${dorix_label_${dorix_program}}-lossy")
        break()
      endif()
    endforeach()
    foreach(dorix_pattern IN LISTS dorix_long)
      if(dorix_test MATCHES "${dorix_pattern}")
        set_tests_properties("${dorix_test}" PROPERTIES COST 100)
      endif()
    endforeach()
  endforeach()
endforeach()
