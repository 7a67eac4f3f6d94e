#pragma once

#include <string>

// The program's string table (texts kept in src/res, looked up by their numeric ids).
// Returns the text of `id`, or an empty text when the table has none.
std::string LoadString(unsigned id);
