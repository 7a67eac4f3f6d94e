# Tests that drop down a list grab the pointer and the keyboard of the virtual display, which
# every test shares. X refuses a grab while another client holds one, and GTK then closes the
# list at once, so these tests take turns instead of running side by side.
foreach(test_name
    AddressBarTest.TheListIsFilledFromTheHistoryAndAChoicePostsItsText
    AddressBarTest.DropDownCommandTogglesAndEscReturnsFocusToTheFrame
    DesktopAddressTest.AddressListCommandOpensAndClosesTheList)
  set_tests_properties(${test_name} PROPERTIES RESOURCE_LOCK display_grab)
endforeach()
