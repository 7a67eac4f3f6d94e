// A file of the Cabinet layer that reaches for the web engine directly. It must not compile:
// only the engine layer sees the engine's headers, and every layer above speaks to the engine
// through WebBrowser. The layer check builds this file and expects the compiler to refuse it.
#include "cabinet/section_pages.h"
#include "engine/web_engine.h"

int EngineHeaderInCabinet() { return 0; }
