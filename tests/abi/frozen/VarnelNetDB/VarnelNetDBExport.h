// Symbol visibility of the share-database library.
#pragma once

#if defined(VARNELNETDB_BUILDING)
#define VARNELNETDB_API __attribute__((visibility("default")))
#else
#define VARNELNETDB_API
#endif
