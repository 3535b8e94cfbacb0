// Whether a database of ours reads exactly as another: the same schema and
// the same rows in every table. Decides, after a replacement reported a
// failure, whether the new content is in place nonetheless.
#pragma once

#include <string>

namespace dao {

// True when `path` (opened for writing, so that a hot journal left beside it
// is first rolled back, as any reader would) holds the schema and rows of
// the database `copy`. Any error opening or reading either: false.
bool ReadsAs(const std::string& path, const std::string& copy) noexcept;

}  // namespace dao
