# Read by CTest after every suite has listed its tests, one CTest test per test: the tests that
# grab the shared display (display_grab_tests.cmake) hold a lock that keeps them from running side
# by side. They start first (a high COST), so that they take their turns while the other tests
# run beside them rather than one after another at the end of the run.
include("${CMAKE_CURRENT_LIST_DIR}/display_grab_tests.cmake")
foreach(test_name ${BRENVO_DISPLAY_GRAB_TESTS})
  set_tests_properties(${test_name} PROPERTIES RESOURCE_LOCK display_grab COST 10000)
endforeach()
