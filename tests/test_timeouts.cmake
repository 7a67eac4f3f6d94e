# Read by CTest after every suite has listed its tests, one CTest test per test: the tests that
# take longer than the suite's usual time limit (tests/CMakeLists.txt) get limits of their own.
#
# A time limit is there to end a test that hangs, and to name it, within minutes; it must never
# end a test that is only slow. These tests load many pages one after another, each in a web
# process of its own, or start the program several times. Each limit is about twice the test's
# longest run seen with the whole suite running eight tests at once on a machine at a load of
# 100 (the first of them took 520 seconds there, and 240 at a load of 75), far above the load of
# 30 the suite is meant to hold.
set(BRENVO_LONG_TEST_TIMEOUTS
    # Both start the program's settings sheet in several processes of their own.
    SettingsSheetTest.TheDefaultBrowserBoxesShowTheDesktopsDefaultsAndStoreTheOnesChosen 900
    ViewSettingsTest.DefaultZoomFromTheSheetReachesReloadedNewAndRestartedPages 540
    # A new view, and with it a new web process, for every round.
    WebBrowserTest.TwoNavigationsInARowEndAtTheSecondPage 1080
    WebBrowserTest.AnAddressAskedForRightAfterTheEmptyPageIsRequestedOnce 660
    WebBrowserLifetimeTest.ABrowserDeletedWhileItsPageAsksForAWindowOrClosesItGetsNoMore 480
    # The program started again on the state that the first run saved.
    ViewStateTest.TheLastDrawerAndSectionComeBackWhenTheUserWantsTheLastPage 660
    MainRoadTest.LibraryTabsSectionsPageTabsQueueAndTeardown 660
    ProgramStart.TheMainWindowComesUpWhileTheToolkitLoadsAModuleBesideTheEngine 480)

# The suites that run in shards read the list to pass it to their processes, whose own time limit
# per test (support/test_time_limit.h) applies it: with BRENVO_LONG_TEST_TIMEOUTS_ONLY set, the
# limits, multiplied by BRENVO_TEST_SLOWDOWN, become the list BRENVO_LONG_TEST_LIMITS of
# "name=seconds". CTest's processes of one test each get them here as their tests' limits.
set(BRENVO_LONG_TEST_LIMITS "")
list(LENGTH BRENVO_LONG_TEST_TIMEOUTS length)
math(EXPR last "${length} - 1")
foreach(index RANGE 0 ${last} 2)
  math(EXPR seconds_index "${index} + 1")
  list(GET BRENVO_LONG_TEST_TIMEOUTS ${index} test_name)
  list(GET BRENVO_LONG_TEST_TIMEOUTS ${seconds_index} seconds)
  if(BRENVO_LONG_TEST_TIMEOUTS_ONLY)
    math(EXPR seconds "${seconds} * ${BRENVO_TEST_SLOWDOWN}")
    list(APPEND BRENVO_LONG_TEST_LIMITS "${test_name}=${seconds}")
  else()
    set_tests_properties(${test_name} PROPERTIES TIMEOUT ${seconds})
  endif()
endforeach()
