// What the network queries share: record arrays owned by one call, reading
// a whole result by one query where it fits, and the arrays handed to the
// host.
//
// A query here is any callable `Status(void* array, std::int32_t* count)`
// that follows the count protocol (records/Records.h); topology/Reads.h makes
// them from the session's query engine, so these helpers need no session.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>

#include "storage/Status.h"

namespace varnel::topology {

// A zero-filled record array owned by one call, released on every path.
// size() is the number of rows actually read into it, never above capacity().
// Allocating throws std::bad_alloc; the boundary reports it.
template <typename Record>
class Rows {
public:
    Rows() = default;
    explicit Rows(std::int32_t capacity)
        : m_capacity(std::max<std::int32_t>(capacity, 0)), m_data(std::make_unique<Record[]>(m_capacity)) {}

    Record* data() { return m_data.get(); }
    std::int32_t capacity() const { return m_capacity; }
    std::int32_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }

    // Records how many rows a read delivered; rows beyond the capacity were
    // counted by the engine but not stored, so they do not count here.
    void SetReadCount(std::int32_t count) { m_size = std::clamp<std::int32_t>(count, 0, m_capacity); }
    void Truncate(std::int32_t count) { m_size = std::clamp<std::int32_t>(count, 0, m_size); }

    Record& operator[](std::int32_t i) { return m_data[i]; }
    const Record& operator[](std::int32_t i) const { return m_data[i]; }
    Record* begin() { return m_data.get(); }
    Record* end() { return m_data.get() + m_size; }
    const Record* begin() const { return m_data.get(); }
    const Record* end() const { return m_data.get() + m_size; }

private:
    std::int32_t m_capacity = 0;
    std::int32_t m_size = 0;
    std::unique_ptr<Record[]> m_data;
};

template <typename Query>
Status CountRows(Query&& query, std::int32_t& count) {
    count = 0;
    return query(nullptr, &count);
}

// How reading a whole result ended, told as a count followed by a read of
// that many rows would have ended on the same state of the file.
struct ReadOutcome {
    Status status;
    // The number of rows counted; empty when counting itself failed. With a
    // nonzero status and a count, the read of the counted rows failed.
    std::optional<std::int32_t> counted;
    // What a failed read left in its count (the count protocol's own value).
    std::int32_t delivered = 0;
};

// Reads every row a query delivers into `rows`. Rows that fit in
// `firstCapacity` records take one query; more are read once again, into
// room for all, on the same snapshot (storage/HeldDatabase.h), so that the
// result is what the count protocol's two queries would give. A failure is
// told as those two queries tell it: the query is counted again, so that a
// failure that counting does not meet (a record conversion) is a failed
// read of the counted rows. On a failure `rows` is left as it was.
template <typename Record, typename Query>
ReadOutcome ReadAll(Query&& query, std::int32_t firstCapacity, Rows<Record>& rows) {
    Rows<Record> read(firstCapacity);
    std::int32_t delivered = read.capacity();
    Status status = query(read.data(), &delivered);
    const std::int32_t counted = delivered;
    if (status.ok() && delivered > read.capacity()) {
        read = Rows<Record>(delivered);
        delivered = read.capacity();
        status = query(read.data(), &delivered);
    }
    if (status.ok()) {
        read.SetReadCount(delivered);
        rows = std::move(read);
        return {Status::Ok(), counted, delivered};
    }

    std::int32_t count = 0;
    if (status = CountRows(query, count); !status.ok()) return {status, std::nullopt, 0};
    Rows<Record> again(count);
    delivered = again.capacity();
    if (status = query(again.data(), &delivered); !status.ok()) return {status, count, delivered};
    again.SetReadCount(delivered);
    rows = std::move(again);
    return {Status::Ok(), count, delivered};
}

// The first capacities of the reads of whole results: room for what such a
// result commonly holds, so that it takes one query.
constexpr std::int32_t kUnitsOfCpuCapacity = 16;       // the units of one CPU
constexpr std::int32_t kUnitsWithIDCapacity = 4;       // the units with one "UNIT ID"
constexpr std::int32_t kStationsBehindCapacity = 64;   // the stations behind one relay unit
constexpr std::int32_t kUnitsOfNetworkCapacity = 256;  // the units of one network, station type 8 too
constexpr std::int32_t kCandidatesCapacity = 256;      // the stations of one "Cpu Type Name"

// Reads the first row a query delivers into `record` (zero-filled first);
// `found` tells whether there was one.
template <typename Record, typename Query>
Status ReadFirst(Query&& query, Record& record, bool& found) {
    record = Record{};
    std::int32_t count = 1;
    const Status status = query(&record, &count);
    found = status.ok() && count > 0;
    return status;
}

// Arrays handed to the host (topology/Topology.h), zero-filled. The library
// releases one itself only on the failure paths that take it back; the
// pointer is then null.
template <typename Record>
Record* NewHostArray(std::int32_t count) {
    return new Record[static_cast<std::size_t>(std::max<std::int32_t>(count, 0))]();
}

template <typename Record>
void ReleaseHostArray(Record*& array) {
    delete[] array;
    array = nullptr;
}

}  // namespace varnel::topology
