// The network drawn as Graphviz DOT, and its rendering through `dot`.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "GraphModel.h"

namespace netdb {

// CPUs are boxes labelled with their type name and identifier; their units
// are small nodes inside one cluster per network number. A CPU sits in the
// cluster of its networked units when they are all on one network, or in
// the cluster of the unit it is relayed through when it has none. Zenring
// links are solid blue, CC-Link links dashed red, relay links dotted arrows
// from the relay unit to the CPU reached through it. The host station has a
// double border.
//
// Past kGraphDetailLimit CPUs such a picture is unreadable (and slow to
// lay out), so unless `full` a summary is drawn instead: one node per
// network (or CC-Link line) with the library's answers for it (stations
// listed, total), edges between networks that list the same CPUs or relay
// into one another, with their counts.
// `network` and `cpu` draw the detail of a part: the units of network N,
// their CPUs and the CPUs relayed through them; or CPU N with its units,
// the CPUs it relays and the unit it is relayed through. A cluster or a
// summary of many members wraps its ranks into a near-square block. The
// work grows with the number of rows (n log n), never with its square.
constexpr std::size_t kGraphDetailLimit = 200;

struct GraphOptions {
    std::optional<std::int32_t> network;
    std::optional<std::int32_t> cpu;
    bool full = false;
    std::string layout;  // Graphviz engine; empty: dot, or sfdp for large pictures
};

// The DOT text, and the layout engine that suits it.
struct Picture {
    std::string dot;
    std::string layout;
};

Picture BuildDot(const GraphProject& project, const GraphOptions& options = {});

enum class GraphFormat { Dot, Svg, Png, Html };

// By the file's extension (.dot/.gv, .svg, .png, .html/.htm); false for any
// other.
bool FormatFromPath(const std::string& path, GraphFormat& format);

// Writes the DOT text, or renders it with the picture's layout engine found
// on PATH (started with an argument vector, never through a shell). While a
// render takes more than a second its elapsed time is shown on standard
// error, when that is a terminal. Throws ToolError when Graphviz is missing,
// naming the package to install, or when it fails.
void WriteGraph(const Picture& picture, const std::string& path, GraphFormat format);

bool DotAvailable();

}  // namespace netdb
