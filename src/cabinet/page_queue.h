#pragma once
// The queues live with the browser views, below the cabinet workspace that uses them.
#include "browser/page_queue.h"
