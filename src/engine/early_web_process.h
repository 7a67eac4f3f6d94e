#pragma once

// The web engine and the first page's web process, started ahead of the first page.

// Starts loading the web engine in the background (see StartWebProcessEarly).
void PreloadWebEngine();
// Makes the view of the next browser ahead of time and starts its web process, so that the
// process starts while the program builds its window instead of when the first page is asked
// for. The next WebBrowser::Create without a related browser takes that view. Does nothing
// when such a view is waiting already.
void StartWebProcessEarly();
// Ends the view made by StartWebProcessEarly when no browser took it.
void DropEarlyWebProcess();
