// The write operations under test, each as a folder set up unrecorded and
// the steps then recorded: netdb commands (one step each) and the host
// program (one step per call, as it stops after each).
#pragma once

#include <string>
#include <vector>

namespace powercut {

// The programs the scenarios run.
struct Tools {
    std::string netdb;
    std::string plugin;
    std::string host;
    std::string recorder;
    std::string fixture;  // a JSON file made by netdb export
};

// A command line: "netdb" and "host" for the programs, "mkdir" for a folder
// made by the driver, "@name" for the folder `name` inside the recorded
// folder, "fixture" for the JSON file; any other word as it stands.
using Command = std::vector<std::string>;

struct Scenario {
    std::string name;
    std::vector<std::string> checked;  // folders whose share database is checked
    std::vector<Command> setup;
    std::vector<Command> steps;
};

// Every scenario: create (in an empty folder), create-new (the folder made
// too), import (into a database), import-new (the folder and database made
// too), set, upload (a larger copy, then a smaller one), rebuild (of a file
// with free pages), download (over an older copy, then into an empty
// folder), host.
const std::vector<Scenario>& Scenarios();

// `command` with its words resolved against `tools` and the recorded folder
// `root`.
std::vector<std::string> Expand(const Command& command, const Tools& tools, const std::string& root);

}  // namespace powercut
