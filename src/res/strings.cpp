/*
 * Stores every loadable text as an id-and-text pair in one constexpr array, proves at compile time
 * that the ids strictly increase, and serves the table two ways: whole, as a span, or one entry at
 * a time by binary search. The compile-time check is what keeps the search correct. A new text
 * must therefore go at its numeric place, and a repeated or misplaced id stops the build rather
 * than hiding texts. Both functions return views into the same unchanging static array, so their
 * results can be kept for the whole run.
 */
#include "res/strings.h"

#include <algorithm>
#include <iterator>

namespace {

// Every text the program loads by id, sorted by id. Command ids carry their command strings:
// status-bar prompt, tooltip, side-bar label and short label, separated by line breaks.
constexpr ResourceString kStrings[] = {
    {101, "Standard"},
    {128, "Brenvo\n\nPelrin\n\n\nBrenvo.Document\nBrenvo Document"},
    {714, "Brenvo Browser Window\n\nWEB_View\n\n\nWEB_View.Document\nWEB_View Document"},
    {10000, "Shows the windows in the classic look\nClassic Look\nClassic Look\nClassic"},
    {10001, "Shows the windows in the modern look\nModern Look\nModern Look\nModern"},
    {16034, "Scroll Left"},
    {16035, "Scroll Right"},
    {16036, "Scroll Up"},
    {16037, "Scroll Down"},
    {28000, "A&ddress:"},
    {32768, "Closes Brenvo\nExit\nExit Brenvo\nExit"},
    {32769,
     "Shows program information, version number and copyright\n"
     "About Brenvo\n"
     "About Brenvo\n"
     "About"},
    {32789, "Customizes the toolbars\nCustomize Toolbars\nCustomize...\nCustomize"},
    {32790, "Changes the settings of Brenvo\nBrenvo Settings\nBrenvo Settings...\nSettings"},
    {32802, "Closes the open Library\nClose Library\nClose Library\nClose"},
    {32804, "Opens a Library file\nOpen Library\nOpen Library...\nOpen"},
    {32809, "Goes to the address in the Address bar\nGo to \"%s\"\nGo\nGo"},
    {32817, "Shows the window on the full screen\nFull Screen\nFull Screen\nFull Screen"},
    {32823, "Address\nAddress"},
    {32830, "Shows or hides the status bar\nToggle Status Bar\nStatus Bar\nStatus Bar"},
    {32832, "Shows or hides the Address bar\nToggle Address Bar\nAddress Bar\nAddress"},
    {32838,
     "Shows or hides the standard toolbar\n"
     "Toggle Standard Toolbar\n"
     "Standard Toolbar\n"
     "Toolbar"},
    {32841, "Shows or hides the Side Bar\nSide Bar\nSide Bar\nSide Bar"},
    {32843, "Shows the Desktop Manager in the Side Bar\nDesktop Manager\nDesktop Manager\nDesktop"},
    {32844, "Shows the Favorites in the Side Bar\nFavorites\nFavorites\nFavorites"},
    {32845, "Shows the History in the Side Bar\nHistory\nHistory\nHistory"},
    {32846, "Shows the Cabinets in the Side Bar\nCabinets\nCabinets\nCabinets"},
    {32848,
     "Closes all Sections in the Cabinet\n"
     "Close All Sections in Cabinet\n"
     "Close All Sections in Cabinet\n"
     "Close All"},
    {32849,
     "Closes all Sections but the current one\n"
     "Close All Sections - Keep Current\n"
     "Close All Sections - Keep Current\n"
     "Keep Current"},
    {32850,
     "Closes the Sections chosen from a list\n"
     "Close All Sections - Show List\n"
     "Close All Sections - Show List\n"
     "Show List"},
    {32863, "Opens a new popup browser window\nNew Popup Browser\nNew Popup\nNew Popup"},
    {34586, "Shows or hides the Drawer tabs\nDrawer Tabs\nDrawer Tabs\nDrawers"},
    {34587, "Shows or hides the Section tabs\nSection Tabs\nSection Tabs\nSections"},
    {34588,
     "Shows or hides the Drawer and Section tabs\n"
     "Drawer and Section Tabs\n"
     "Drawer and Section Tabs\n"
     "Both Rows"},
    {34601, "Closes the Section\nClose Section\nClose Section\nClose Section"},
    {34606,
     "Closes all Sections in the Drawer\n"
     "Close All Sections in Drawer\n"
     "Close All Sections in Drawer\n"
     "Close All"},
    {34623, "Places the Drawer tabs at the top\nDrawer Tabs Top\nDrawer Tabs top\nTop"},
    {34624, "Places the Drawer tabs on the right\nDrawer Tabs Right\nDrawer Tabs right\nRight"},
    {34625, "Places the Drawer tabs at the bottom\nDrawer Tabs Bottom\nDrawer Tabs bottom\nBottom"},
    {34626, "Places the Drawer tabs on the left\nDrawer Tabs Left\nDrawer Tabs left\nLeft"},
    {34627,
     "Places the Drawer tabs vertically on the right\n"
     "Drawer Tabs Right Vertically\n"
     "Drawer Tabs right vertically\n"
     "Right Vertical"},
    {34628,
     "Places the Drawer tabs vertically on the left\n"
     "Drawer Tabs Left Vertically\n"
     "Drawer Tabs left vertically\n"
     "Left Vertical"},
    {34629, "Places the Section tabs at the top\nSection Tabs Top\nSection Tabs top\nTop"},
    {34630, "Places the Section tabs on the right\nSection Tabs Right\nSection Tabs right\nRight"},
    {34631,
     "Places the Section tabs at the bottom\n"
     "Section Tabs Bottom\n"
     "Section Tabs bottom\n"
     "Bottom"},
    {34632, "Places the Section tabs on the left\nSection Tabs Left\nSection Tabs left\nLeft"},
    {34633,
     "Places the Section tabs vertically on the right\n"
     "Section Tabs Right Vertically\n"
     "Section Tabs right vertically\n"
     "Right Vertical"},
    {34642,
     "Places the Section tabs vertically on the left\n"
     "Section Tabs Left Vertically\n"
     "Section Tabs left vertically\n"
     "Left Vertical"},
    {34645, "Enables or disables Page-Tabs\nPage-Tabs Enable/Disable\nEnable Page-Tabs\nEnable"},
    {34646, "Shows or hides the Page-Tabs bar\nPage-Tabs Show/Hide\nPage-Tabs\nPage-Tabs"},
    {34647, "Opens a new blank Page-Tab\nNew Blank Page-Tab\nNew Tab Blank\nNew Tab"},
    {34648,
     "Opens a new Page-Tab with the home page\n"
     "New Page-Tab with Home Page\n"
     "New Tab Home\n"
     "Home Tab"},
    {34649,
     "Opens a new Page-Tab with the current page\n"
     "New Page-Tab with Current Page\n"
     "New Tab Current\n"
     "Current Tab"},
    {34650, "Locks or unlocks the Page-Tab\nLock Page-Tab\nTab Locked\nLock"},
    {34651,
     "Adds the page of the Page-Tab to the Favorites\n"
     "Add Page-Tab to Favorites\n"
     "Add to Favorites\n"
     "Add Favorite"},
    {34654, "Closes the Page-Tab\nClose Page-Tab\nClose Page-Tab\nClose Tab"},
    {34655,
     "Closes all Page-Tabs in the Section\n"
     "Close All Page-Tabs\n"
     "Close All Page-Tabs\n"
     "Close All"},
    {34656,
     "Closes all Page-Tabs but the current one\n"
     "Close All Page-Tabs - Keep Current\n"
     "Close All Page-Tabs - Keep Current\n"
     "Keep Current"},
    {34657,
     "Closes the Page-Tabs chosen from a list\n"
     "Close All Page-Tabs - Show List\n"
     "Close All Page-Tabs - Show List\n"
     "Show List"},
    {34658, "Clears the Page-Tab\nClear Page-Tab\nClear\nClear"},
    {34659,
     "Closes all Page-Tabs in the Drawer\n"
     "Close All Page-Tabs In Drawer\n"
     "Close All Page-Tabs In Drawer\n"
     "Close in Drawer"},
    {34660,
     "Closes all Page-Tabs in the Cabinet\n"
     "Close All Page-Tabs In Cabinet\n"
     "Close All Page-Tabs In Cabinet\n"
     "Close in Cabinet"},
    {34661, "Shows the next Page-Tab\nNext Page-Tab\nNext Page-Tab\nNext Tab"},
    {34662, "Shows the previous Page-Tab\nPrevious Page-Tab\nPrevious Page-Tab\nPrevious Tab"},
    {34711, "Goes back to the previous page\nBack\nGo Back\nBack"},
    {34712, "Goes forward to the next page\nForward\nGo Forward\nForward"},
    {34713, "Stops loading the page\nStop\nStop\nStop"},
    {34714, "Loads the page again\nRefresh\nRefresh Web Page\nRefresh"},
    {34715, "Goes to the home page\nHome\nGo Home\nHome"},
    {34716, "Goes to the search page\nSearch the Web\nSearch\nSearch"},
    {34717, "Shows the Favorites\nFavorites\nFavorites\nFavorites"},
    {34718, "Changes the size of the text\nText Size\nText Size\nText"},
    {34719, "Prints the page\nPrint\nPrint\nPrint"},
    {34720, "Shows information about the page\nPage Info\nPage Info...\nInfo"},
    {34721, "Changes the Internet settings\nInternet Properties\nInternet Properties...\nInternet"},
    {34722, "Saves the page to a file\nSave Page As\nSave Page As...\nSave As"},
    {34723, "Changes the page layout for printing\nPage Setup\nPage Setup...\nSetup"},
    {34724, "Shows the page as it will be printed\nPrint Preview\nPrint Preview\nPreview"},
    {34725, "Shows the properties of the page\nPage Properties\nPage Properties...\nProperties"},
    {34726, "Shows the text in the smallest size\nSmallest Text\nSmallest\nSmallest"},
    {34727, "Shows the text in a smaller size\nSmaller Text\nSmaller\nSmaller"},
    {34728, "Shows the text in the medium size\nMedium Text\nMedium\nMedium"},
    {34729, "Shows the text in a larger size\nLarger Text\nLarger\nLarger"},
    {34730, "Shows the text in the largest size\nLargest Text\nLargest\nLargest"},
    {34731, "Adds the page to the Favorites\nAdd to Favorites\nAdd to Favorites...\nAdd"},
    {34732, "Organizes the Favorites\nOrganize Favorites\nOrganize Favorites...\nOrganize"},
    {34733, "Finds text on the page\nFind on This Page\nFind (on This Page)...\nFind"},
    {34734, "Shows the source of the page\nView Source\nView Source\nSource"},
    {34735, "Selects the whole page\nSelect All\nSelect All\nSelect All"},
    {34738, "Cuts the selection and puts it on the Clipboard\nCut\nCut\nCut"},
    {34739, "Copies the selection and puts it on the Clipboard\nCopy\nCopy\nCopy"},
    {34740, "Inserts the Clipboard contents\nPaste\nPaste\nPaste"},
    {34741, "Undoes the last action\nUndo\nUndo\nUndo"},
    {34742, "Redoes the previously undone action\nRedo\nRedo\nRedo"},
    {34743, "Clears the selection\nClear Selection\nClear Selection\nClear"},
    {34744, "Sends the page by e-mail\nSend Page by E-mail\nSend Page by E-mail...\nSend Page"},
    {34745,
     "Sends a link to the page by e-mail\n"
     "Send Link by E-mail\n"
     "Send Link by E-mail...\n"
     "Send Link"},
    {34747, "Opens a page or a file\nOpen\nOpen...\nOpen"},
    {34751, "Shows the page at 25 % of its size\nZoom 25 %\n25 %\n25 %"},
    {34752, "Shows the page at 50 % of its size\nZoom 50 %\n50 %\n50 %"},
    {34753, "Shows the page at its actual size\nActual Size\nActual Size (100 %)\n100 %"},
    {34754, "Shows the page at 150 % of its size\nZoom 150 %\n150 %\n150 %"},
    {34755, "Shows the page at 200 % of its size\nZoom 200 %\n200 %\n200 %"},
    {34756, "Enlarges the page by 10 %\nZoom In\nZoom-In 10 %\nZoom In"},
    {34757, "Reduces the page by 10 %\nZoom Out\nZoom-Out 10 %\nZoom Out"},
    {34758, "Changes the zoom factor of the page\nZoom Page\nZoom Page\nZoom"},
    {43800, "Empty"},
    {43801, "OK"},
    {43900, "Brenvo Warning"},
    {43901, "Brenvo Error"},
    {44000, "A&ddress"},
    {44001, "Address Bar"},
    {44002, "Corvanta Skin"},
    {44003, "System"},
    {44004, "Private"},
    {44005, "My Private Cabinet"},
    {44007, "Section"},
    {44009, "Default"},
    {44010, "This Computer"},
    {44011, "Local Intranet"},
    {44012, "Trusted sites"},
    {44013, "Internet"},
    {44014, "Restricted sites"},
    {44015, "Unknown Zone"},
    {44016,
     "HTML Files|*.htm;*.html|Text Files|*.txt|GIF Files|*.gif|JPEG "
     "Files|*.jpg;*.jpeg|AU Files|*.au|AIFF Files|*.aif;*.aiff|XBM Files|*.xbm|All Files|*.*||"},
    {44017, "Brenvo"},
    {44018,
     "E-mail client is not installed or not properly configured!\n"
     "It is not possible to send E-mail!"},
    {44019, "Cabinet"},
    {44020, "Drawer"},
    {44021, "Section"},
    {44022, "History Tree"},
    {44023, "This Computer"},
    {44024, "weeks ago"},
    {44025, "Last Week"},
    {44026, "Today"},
    {44027, "Sunday"},
    {44028, "Monday"},
    {44029, "Tuesday"},
    {44030, "Wednesday"},
    {44031, "Thursday"},
    {44032, "Friday"},
    {44033, "Saturday"},
    {44034,
     "There are %d Page-Tabs in Brenvo. If you disable Page-Tabs all Pages in Cabinet "
     "will be closed!\n"
     "Disable Page-Tabs?"},
    {44035, "Page-Tab Location Name"},
    {44036, "Page-Tab URL"},
    {44037, "Close all selected Page-Tabs?"},
    {44038, "Are you sure you would like to remove all Page-Tabs?"},
    {44039, "Remove Page-Tab:\n\"%s\" ?"},
    {44040,
     "It is not possible to create a new Page-Tab because the amount of locked "
     "Page-Tabs equals maximal count of allowed tabs!\n"
     "Please remove manually some locked tabs or increase maximal tab count in "
     "Page-Tabs properties!"},
    {44041, "Blank"},
    {44042,
     "HTML Files|*.htm;*.html|Text Files|*.txt|GIF Files|*.gif|JPEG "
     "Files|*.jpg;*.jpeg|AU Files|*.au|AIFF Files|*.aif;*.aiff|XBM Files|*.xbm|All Files|*.*||"},
    {44043, "%s - Brenvo Browser Window"},
    {44045, "Cancel \"Load Library\"?"},
    {44046, "Cancel \"Save Library\"?"},
    {44047, "%5d KBytes of %d KBytes read"},
    {44049, "Initializing Brenvo..."},
    {44050, "Please wait!"},
    {44051, "Creating Brenvo objects..."},
    {44053, "Populating library"},
    {44054, "Creating Library Objects..."},
    {44055, "Created %s objects from %d"},
    {44056, "Brenvo Settings"},
    {44058, "Internet Settings"},
    {44102, "Default Browser"},
    {44103, "Miscellaneous"},
    {44104, "Zoom Factor"},
    {44105, "Page-Tabs"},
    {44106, "Settings"},
    {44107, "New Tabs"},
    {44108, "Shortcuts"},
    {44109, "Global Settings"},
    {44110, "Queue Size"},
    {44111, "Libraries"},
    {44112, "Brenvo Library Files (bvl)|*.bvl||"},
    {44113,
     "Last loaded library \"%s\" not found at specified location!\n"
     "\n"
     "Program starts without loading any library."},
    {44114, "Cleaning For Loading"},
    {44115, "Unloading Libraries"},
    {44116, "No Libraries"},
    {44118, "Library file does not exist"},
    {44123,
     "Library file: \"%s\" can not be opened!\n"
     "Error: %s.\n"
     "Would you like to remove this file from Recent Libraries list?"},
    {44124, "Open with &Brenvo"},
    {44125, "Brenvo - %s - %s"},
    {44126, "No Library"},
    {44127, "%s"},
    {44128, "No Library loaded"},
    {44129, "Brenvo"},
    {44130, "No Cabinets Loaded"},
    {44131, "Drawer Name"},
    {44132, "Section Name"},
    {44133, "Location URL"},
    {44134, "Pages"},
    {44135, "Options"},
    {44136, "Yes"},
    {44137, "No"},
    {44138, "Confirmation Dialogs"},
    {44139, "Close Page-Tab"},
    {44140, "Enables the confirmation dialog for closing specified Page-Tab"},
    {44141, "Close all Page-Tabs"},
    {44142, "Enables the confirmation dialog for closing all Page-Tabs in current Section."},
    {44143, "Disable Page-Tabs"},
    {44144, "Enables the confirmation dialog for disabling Page-Tabs"},
    {44145, "Close Section"},
    {44146, "Enables the confirmation dialog for closing specified Section"},
    {44147, "Close all Sections in Drawer"},
    {44148, "Enables the confirmation dialog for closing all Sections in specified Drawer."},
    {44149, "Close all Sections"},
    {44150, "Enables the confirmation dialog for closing all Sections in Cabinet."},
    {44151, "Close selected Sections from List"},
    {44152, "Enables the confirmation dialog for closing selected Sections from list."},
    {44153,
     "There are(is) %d popup window(s) with open dialog box(es). Before closing "
     "Brenvo please close dialogs in all popup windows!"},
    {44154,
     "There are %d open dialog boxes. All kind of downloads started through Brenvo "
     "will be canceled by closing the program.\n"
     "Should Brenvo be closed ?"},
    {44155,
     "There are %d open popup WEB Windows. If you close Brenvo, this Windows will be "
     "closed too!\n"
     "Should Brenvo be closed ?"},
    {44156,
     "There are %d open dialog boxes. All kind of downloads started through Brenvo "
     "will be canceled by closing the program.\n"
     "There are also %d open popup WEB Windows, which will be closed too!\n"
     "Should Brenvo be closed ?"},
    {44157, "https://brenvo.example.org/"},
    {44158, "%s\n  Version:  %s,    Build:  %s\nfrom %s"},
    {44160,
     "Specified password is incorrect for this library. Please enter proper password "
     "or press \"Cancel\" button to abort load process!"},
    {44161, "Library File is corrupted and unusable"},
    {44162, "Password entering cancelled"},
    {44163, "Library file\"%s\" can not be loaded due to error:\n%s."},
    {44164,
     "Error by initializing encryption engine on this computer. For proper work of "
     "encryption engine you need full control to all subfolders and files in the directory:\n"
     "%s.\n"
     "\n"
     "Please change your permissions and start Brenvo again!"},
    {44165,
     "Error by initializing encryption engine on this computer!\n"
     "Error code: 0x%08X.\n"
     "Please contact technical support!"},
    {44166, "Desktop Manager"},
    {44167, "Side Bar"},
    {44168, "Cabinets"},
    {44169, "Internet File"},
    {44170, "Print"},
    {44171, "Library"},
    {44172, "Text Size"},
    {44173, "Zoom"},
    {44174, "Drawer Tabs"},
    {44175, "Section Tabs"},
    {49800, "Library"},
    {49801, "Link Manager"},
    {49802, "Brenvo"},
    {51137, "Unchecks all rows\nDeselect All (Num -)\nDeselect All\nDeselect All"},
    {51138, "Checks all rows\nSelect All (Num +)\nSelect All\nSelect All"},
    {51284, "Opens the dropped item in a new Page-Tab\nCreate New Tab\nCreate New Tab\nNew Tab"},
    {51285, "Opens the dropped item in the Page-Tab\nShow in Tab\nShow in Tab\nShow"},
    {51286, "Cancels the drop\nCancel\nCancel\nCancel"},
    {51800, "Shows or hides the Address bar\nToggle Address Bar\nAddress Bar\nAddress"},
    {51803, "Shows or hides the status bar\nToggle Status Bar\nStatus Bar\nStatus Bar"},
    {51804, "Shows or hides the toolbar\nToggle Toolbar\nToolbar\nToolbar"},
    {53100,
     "OLE initialization failed.  Make sure that the OLE libraries are the correct version."},
    {53101, "Error by initializing Memory Allocator!\nThe Application will be terminated!"},
    {53102, "Error by creating frame window!\nThe Application will be terminated!"},
    {53103, "Error by creating monitor window!\nThe Application will be terminated!"},
    {53110, "Error by loading the file icons!\nProgram will be terminated!"},
    {53114, "Error by creating URL History Object!\nProgram will be terminated!"},
    {53115, "Error by creating Desktop Objects!\nProgram will be terminated!"},
    {53116, "Error by creating Graphics Objects!\nProgram will be terminated!"},
    {57344, "Brenvo"},
    {57345, "Ready"},
    {57645, "Close opened Sections in Drawer: \"%s\"?"},
    {57646, "Close Section: \"%s\" ?"},
    {57647, "Close all Sections in selected Cabinet?"},
    {57665, "Closes the window\nClose\nClose\nClose"},
    {61712, "Please enter an integer."},
    {61719, "Please enter a positive integer."},
};

// Being constexpr lets static_assert run it while compiling, so checking the order costs nothing
// at run time; it reads kStrings directly, so it must stay below the array's definition. It
// compares each entry only with the one before it, which is enough: if every neighbouring pair
// strictly increases, the whole table does. For example the run 44041, 44042, 44043 passes, while
// moving 44042 after 44043 makes the pair (44043, 44042) fail.
constexpr bool IsSortedById() {
  // Starting at 1 gives each entry a predecessor to compare with; a table of n entries costs n - 1
  // comparisons, and a one-entry table would skip the loop and count as sorted.
  for (std::size_t i = 1; i < std::size(kStrings); ++i) {
    // The test is >= rather than >, so an id that appears twice fails just as a descending pair
    // does. With a repeat, lower_bound would only ever land on the first of the two, leaving the
    // second text out of reach.
    if (kStrings[i - 1].id >= kStrings[i].id) return false;
  }
  // Reached only when no pair failed, that is, when the ids rise strictly from the first, 101, to
  // the last, 61719.
  return true;
}
// A false result is a build error carrying this message, so an unsorted table cannot be built at
// all. The lookup below relies on this and checks nothing about order itself; the assertion is
// evaluated where it stands, so it must stay after IsSortedById.
static_assert(IsSortedById(), "the string table must be sorted by id without repeats");

}  // namespace

// Returns the array itself as a span of its full length, in id order, with no copying. The data
// has static storage and is const, so the span stays valid for the whole run and never changes
// underneath a caller that is walking it.
std::span<const ResourceString> ResourceStrings() { return kStrings; }

// Looks up one id in O(log n) comparisons and returns a pointer into the table, or nullptr if the
// id has no text; the result never needs freeing and stays valid for the whole run. Ids that fall
// in a gap behave like missing ones: 44006 lands between 44005 and 44007 and yields nullptr, as do
// 0, below the first id 101, and 70000, above the last id 61719. Only ids are compared; the text
// of an entry plays no part in finding it.
const ResourceString* FindResourceString(unsigned id) {
  // The end pointer is kept because it serves twice: as the search limit, and as lower_bound's
  // answer when every id in the table is smaller than the key.
  const auto* end = std::end(kStrings);
  // lower_bound passes the table entry first and the bare id second, so the comparator takes them
  // in that order and tests entry id < key; it returns the first entry whose id is not less than
  // the key. For 44034 that is the entry 44034 itself; for 44044 it is the entry 44045, the next
  // id that exists.
  const auto* it =
      std::lower_bound(std::begin(kStrings), end, id,
                       [](const ResourceString& s, unsigned key) { return s.id < key; });
  // The end test must come first, since end cannot be dereferenced. The equality test is needed
  // because lower_bound may stop on a larger id, as with 44044 landing on 44045, and that entry
  // must not be returned for it.
  return it != end && it->id == id ? it : nullptr;
}
