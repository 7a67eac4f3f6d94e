// A file of the platform layer that reaches for the web engine, in one of four ways chosen by
// the build: the engine layer's own header, or the headers of WebKitGTK, JavaScriptCore or
// libsoup themselves. None of them may compile: the platform layer sits below the engine layer,
// and the engine's headers are seen by the engine layer alone. The layer check builds this file
// once for each and expects the compiler to refuse it for want of that header.
#include "platform/main_loop.h"

#if defined(BRENVO_REACH_ENGINE_LAYER)
#include "engine/web_engine.h"
#elif defined(BRENVO_REACH_WEBKIT)
#include <webkit2/webkit2.h>
#elif defined(BRENVO_REACH_JAVASCRIPTCORE)
#include <jsc/jsc.h>
#elif defined(BRENVO_REACH_LIBSOUP)
#include <libsoup/soup.h>
#endif

int EngineHeaderInPlatform() { return 0; }
