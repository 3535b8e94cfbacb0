// Symbol visibility of the host library.
#pragma once

#if defined(VARNELHOST_BUILDING)
#define VARNELHOST_API __attribute__((visibility("default")))
#else
#define VARNELHOST_API
#endif
