// What a loaded plug-in says about itself. Both functions are optional
// exports beside the factory: a host looks them up with dlsym and treats a
// missing one as "unknown" (a plug-in older than this header).
#pragma once

#include <cstdint>

#include <VarnelNetDB/VarnelNetDBExport.h>

// The plug-in's release, "MAJOR.MINOR.PATCH"; a static string, never null.
extern "C" VARNELNETDB_API const char* GetVarnelShareDBVersion();

// The newest revision of the share database file format that the plug-in
// reads, and the one it writes into new files (the file's user_version).
extern "C" VARNELNETDB_API std::int32_t GetVarnelShareDBFormatRevision();
