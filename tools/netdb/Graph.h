// The network drawn as Graphviz DOT, and its rendering through `dot`.
#pragma once

#include <string>
#include <vector>

#include "Project.h"

namespace netdb {

// CPUs are boxes labelled with their type name and identifier; their units
// are small nodes inside one cluster per network number. A CPU sits in the
// cluster of its networked units when they are all on one network, or in
// the cluster of the unit it is relayed through when it has none. Zenring
// links are solid blue, CC-Link links dashed red, relay links dotted arrows
// from the relay unit to the CPU reached through it. The host station has a
// double border.
std::string BuildDot(const std::vector<Rows>& project);

enum class GraphFormat { Dot, Svg, Png };

// By the file's extension (.dot/.gv, .svg, .png); false for any other.
bool FormatFromPath(const std::string& path, GraphFormat& format);

// Writes the DOT text, or renders it with `dot` found on PATH (started with
// an argument vector, never through a shell). Throws ToolError when `dot`
// is missing, naming the package to install, or when it fails.
void WriteGraph(const std::string& dot, const std::string& path, GraphFormat format);

bool DotAvailable();

}  // namespace netdb
