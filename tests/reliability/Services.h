// Every service of the host interface once, with plain arguments, for
// tests and fuzz targets that run them all against a file; and the plain
// pieces they need. No test framework is used here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <VarnelNetDB/GCVarnelShareDBHandler.h>

namespace reliability {

// A heap block of exactly `bytes` bytes, so that any access past it is seen.
class Block {
public:
    explicit Block(std::size_t bytes, unsigned char fill = 0)
        : m_bytes(bytes), m_data(std::make_unique<unsigned char[]>(bytes)) {
        std::memset(m_data.get(), fill, bytes);
    }
    void* get() { return m_data.get(); }
    unsigned char* bytes() { return m_data.get(); }
    std::size_t size() const { return m_bytes; }

private:
    std::size_t m_bytes;
    std::unique_ptr<unsigned char[]> m_data;
};

// `count` units of CPU `cpu` with unit identifiers from `firstUnit` on
// (inline: a host program that links none of the rest uses it too).
inline std::vector<_STDBUNITINFO> Units(std::int32_t cpu, std::int32_t count, std::int32_t firstUnit) {
    std::vector<_STDBUNITINFO> units(static_cast<std::size_t>(count));
    for (std::int32_t i = 0; i < count; ++i) {
        _STDBUNITINFO& unit = units[static_cast<std::size_t>(i)];
        unit.lUnitID = firstUnit + i;
        unit.lCpuID = cpu;
        unit.lNetworkNumber = i % 7;
        unit.lStationNumber = i % 64;
    }
    return units;
}

// What a transfer puts a whole new file in place of.
enum class Replaces { Nothing, Share, Copy };

struct Service {
    const char* name;
    Replaces replaces;
    bool namesItsDatabase;  // takes a database kind instead of the selection
    std::function<std::uint32_t(GCVarnelShareDBHandler_Abstruct&, std::string folder)> call;
};

// The services in the interface's order, on database kind 0, but the upload
// last (it replaces the share database); arrays handed back are released.
// `folder` names the copy folder of the file operations.
const std::vector<Service>& EveryService();

}  // namespace reliability
