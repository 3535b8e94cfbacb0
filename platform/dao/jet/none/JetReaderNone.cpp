// The engine built without libmdb: no Jet reader (ReaderAvailable() is false
// and ReadInChild refuses every Jet file before it would start one).
#include "jet/JetReader.h"

namespace dao::jetfile {

int ReadJetFile(const char*, const JetHeader&, int) noexcept {
    return exitcode::kNoReader;
}

}  // namespace dao::jetfile
