#pragma once
// The options record lives with the browser views, which read it; the shell includes it here.
#include "browser/web_options.h"
