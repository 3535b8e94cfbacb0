// What a sound share database may still get wrong: the checks a user wants
// before trusting a project, beyond what `check` tests (that it opens and
// answers).
#pragma once

#include <string>
#include <vector>

#include "Convert.h"

namespace netdb {

struct Finding {
    std::string check;    // a stable name: "repeated-cpu-id", "relay-loop"...
    std::string table;    // the table the finding is about
    std::string message;  // one line, for a person
};

// The findings in a document as ReadAllTables makes it, table by table in
// the order of the checks; empty for a clean project.
std::vector<Finding> Lint(const Json& document);

}  // namespace netdb
