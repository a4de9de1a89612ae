// The order in which the engine's process-wide objects are built before
// main and torn down after it (reverse order), whatever the order in which
// the linker lays out translation units.
#pragma once

#define QUB_STATIC_INIT(priority) __attribute__((init_priority(priority)))

// The data-directory list first: scripts run by Lua's finalizers at exit
// still search it.
#define QUB_INIT_PATHLIST 1050
#define QUB_INIT_TILESET_DICT 1100
#define QUB_INIT_TICKER 1200
#define QUB_INIT_PROFILER 1300
#define QUB_INIT_FONT_DICT 1400
#define QUB_INIT_LUA 1500
