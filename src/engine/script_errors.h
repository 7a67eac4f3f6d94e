#pragma once

// The script errors of a page: every view runs a script of the program's own in the page's world
// that posts the errors the page does not handle itself to the program, where they are read
// (WebBrowserEvents::OnScriptError reports them).

#include <string>
#include <string_view>

// What a page that reported a script error said about it. All of it comes from the page and is
// untrusted plain text.
struct ScriptErrorInfo {
  std::string message;
  std::string source;
  int line = 0;
  int column = 0;
};

// Reads the message a page's error script sends ("message", "source", "line", "column" of a
// JSON object). The text comes from the page: anything that is not such an object gives empty
// fields, numbers outside the int range are clamped, and each text is cut to 4096 bytes
// without splitting a character.
ScriptErrorInfo ParseScriptErrorMessage(std::string_view json);
