// A file of a VFS layered over another: the layer's sqlite3_file header,
// followed in the same allocation by the file of the VFS beneath, to which
// every call goes on.
#pragma once

#include <sqlite3.h>

namespace dao::files {

struct PassThroughFile {
    sqlite3_file base;
    sqlite3_file* real;  // the file beneath, right after this header
};

// Methods (version 3) that pass every call of a PassThroughFile on to its
// file beneath; a layer sets its own in place of those it changes.
sqlite3_io_methods PassThroughMethods() noexcept;

}  // namespace dao::files
