// The plug-in's release and the file format revision it writes.

#include <VarnelDao/DaoConstants.h>
#include <VarnelNetDB/VarnelNetDBVersion.h>

extern "C" const char* GetVarnelShareDBVersion() {
    return VARNELNETDB_VERSION;
}

extern "C" std::int32_t GetVarnelShareDBFormatRevision() {
    return dao::kFormatRevision;
}
