# Tests that drop down a list or open menus grab the pointer and the keyboard of the virtual
# display, which every test shares. X refuses a grab while another client holds one, and GTK then
# closes the list or the menu at once, so these tests take turns instead of running side by side.
foreach(test_name
    AddressBarTest.TheListIsFilledFromTheHistoryAndAChoicePostsItsText
    AddressBarTest.DropDownCommandTogglesAndEscReturnsFocusToTheFrame
    DesktopAddressTest.AddressListCommandOpensAndClosesTheList
    MainMenuTest.OpeningEveryMenuRunsNoCommandAndChangesNothing
    MainMenuTest.FullScreenMarkFollowsFullScreen
    MainMenuTest.TabRowMarksFollowTheRows
    MainMenuTest.ZoomMarksFollowTheCurrentPage)
  set_tests_properties(${test_name} PROPERTIES RESOURCE_LOCK display_grab)
endforeach()
