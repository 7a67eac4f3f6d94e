# Tests that drop down a list or open menus grab the pointer and the keyboard of the virtual
# display, which every test shares. X refuses a grab while another client holds one, and GTK then
# closes the list or the menu at once, so these tests take turns instead of running side by side
# (and each opens its popup again should another test's window hold a grab all the same).
# Tests that type a whole text into a window take their turn too: a grab takes the keyboard focus
# from the window for a moment, and the entry it had then keeps only a part of what was typed.
# So does the test that starts the program and opens its dialogs in a process of their own: on a
# display without a window manager their windows take the keyboard focus when the pointer is over
# them.
set(BRENVO_DISPLAY_GRAB_TESTS
    AddressBarTest.EnterWithTheListClosedPostsTheAddressCommandOnce
    AddressBarTest.TheListIsFilledFromTheHistoryAndAChoicePostsItsText
    AddressBarTest.DropDownCommandTogglesAndEscReturnsFocusToTheFrame
    AddressBarTest.ListKeysReachTheListOnlyWhileItIsDroppedDown
    CommandBars.MenusOfABarMadeWhenOpenedWaitForTheUser
    PopupWindowsTest.AnEmptyPopupWindowHasTheBarsTheLastOneClosedWith
    QuietStart.WithoutASessionBusTheProgramAndItsWebProcessesDoNotWarn
    CabinetCommandsTest.PageTabMenuActsOnThePageTabUnderIt
    CabinetCommandsTest.TabRowMenuOffersCloseSectionOnlyOverASectionTab
    CabinetCommandsTest.TargetsNameTheirSectionAndPageTab
    TabDropTest.RightButtonDropAsksAndActsOnThePageTabDroppedOn
    CommandManagerTest.PicturesOfTheToolbarAndTheRunTimeMenus
    CommandsRoadTest.MenusToolbarAndKeysDriveThePages
    CommandsRoadTest.MenuKeysOpenTheTabMenusOfTheActiveTab
    MailMenuTest.PageLinkAndPageByEmailHandTheShownPageToTheMailProgram
    DesktopAddressTest.AddressListCommandOpensAndClosesTheList
    DesktopAddressTest.EnterLoadsTheTypedAddressAndRecordsIt
    PopupWindowsTest.EnterInAPopupsAddressBarLoadsTheTypedAddressThereAndRecordsIt
    DesktopAddressTest.CompletionFollowsTypingOnly
    MainFrameRoutingTest.CommandsStopAtTheFirstLinkThatTakesThem
    MainMenuTest.OpeningEveryMenuRunsNoCommandAndChangesNothing
    MainMenuTest.FullScreenMarkFollowsFullScreen
    MainMenuTest.TabRowMarksFollowTheRows
    MainMenuTest.TabPlaceMarksFollowThePlaces
    MainMenuTest.ThePromptFollowsThePointer
    MainMenuTest.ZoomMarksFollowTheCurrentPage
    EncodingMenuTest.AutoSelectAfterAChosenEncodingReturnsToDetection
    CustomizeToolbarsTest.TheSheetIsModelessAndCustomizeModeStillsTheListedCommands
    CustomizeToolbarsTest.CommandsPutOnTheWebToolbarTakenOffAndMovedUntilItIsReset
    CustomizeToolbarsTest.UserToolbarsAreMadeFilledShownFromTheMenusRenamedAndDeleted
    CustomizeToolbarsTest.TenUserToolbarsAreAllTheSheetMakes
    CustomizeToolbarsTest.TheLayoutComesBackAfterARestart
    CustomizeToolbarsTest.TheQuickCustomizeMenuHidesAndShowsButtonsUntilTheNextRun
    PopupWindowsTest.ThePopupsQuickCustomizeArrowHidesButtonsForTheNextPopupWindowsToo
    PopupWindowsTest.EveryKeyOfAPopupWindowActsWhileItsPageHasTheKeyboard
    CabinetMenusTest.AClickOnACabinetOrADrawerShowsIt
    CabinetMenusTest.PointingAtACabinetOpensItsDrawersOnly
    CabinetMenusTest.EnterChoosesTheSelectedCabinet
    CabinetMenusTest.ClosingSectionsIsGreyedWhereNoneWouldClose
    PopupWindowsTest.ThePopupEncodingMenuListsTheEncodingsInPlaceOfItsPlaceholders
    SideBarTest.TheSideBarPageMenuTicksThePageShownFromTheStart
    SideBarTest.OnlyTheFavoriteTheUserChoosesOpens
    SideBarTest.OnlyTheSectionTheUserChoosesInTheCabinetsTreeShows
    CabinetMenusTest.ACabinetWithoutSectionsShowsNoPageInTheTitleOrTheAddressBar
    CabinetMenusTest.ACabinetWithoutSectionsTicksNoZoomOrTextSize
    CabinetMenusTest.ClosingPageTabsIsGreyedWhereNoneWouldClose
    CustomizeToolbarsTest.TheSheetNamesEveryCommandByItsMenuTextAndTellsAlikeOnesApart
    CustomizeToolbarsTest.InCustomizeModeAPlainDragMovesAButtonOrTakesItOff
    PopupWindowsTest.APopupsDialogBlocksThatWindowOnlyAndTheMainWindowsCloseButtonWarns)
