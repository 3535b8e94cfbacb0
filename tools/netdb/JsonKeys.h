// A JSON text's objects checked for keys given twice, which a JSON parser
// takes silently (the last wins): an import file with a table or a field
// given twice would lose rows or values without a word.
#pragma once

#include <string>

namespace netdb {

// Throws ImportError naming the line and the key of the first key that an
// object of `text` gives twice ("table" for the outermost object). `text`
// must be valid JSON (parse it first).
void RequireUniqueKeys(const std::string& text);

}  // namespace netdb
