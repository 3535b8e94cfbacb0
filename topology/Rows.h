// What the network queries share: record arrays owned by one call, reading
// by the count protocol, and the arrays handed to the host.
//
// A query here is any callable `Status(void* array, std::int32_t*
// count)` that follows the count protocol: a null array only counts; with an
// array the count is its capacity on entry and the number of rows on return.
// The queries wrap the session's query engine in lambdas, so these helpers
// need no access to the session.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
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
    // Keeps only the first `count` records.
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

// The number of rows a query delivers.
template <typename Query>
Status CountRows(Query&& query, std::int32_t& count) {
    count = 0;
    return query(nullptr, &count);
}

// Reads up to `count` rows (a number learnt from CountRows) into `rows`,
// which afterwards holds exactly the rows read. On a nonzero status `rows`
// is left as it was.
template <typename Record, typename Query>
Status ReadRows(Query&& query, std::int32_t count, Rows<Record>& rows) {
    Rows<Record> read(count);
    std::int32_t delivered = read.capacity();
    const Status status = query(read.data(), &delivered);
    if (!status.ok()) return status;
    read.SetReadCount(delivered);
    rows = std::move(read);
    return Status::Ok();
}

// Counts the rows, then reads that many.
template <typename Record, typename Query>
Status CountThenRead(Query&& query, Rows<Record>& rows) {
    std::int32_t count = 0;
    if (const Status status = CountRows(query, count); !status.ok()) return status;
    return ReadRows(query, count, rows);
}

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

// Arrays handed to the host: allocated with array new, zero-filled, and
// released by the host with array delete. The library releases one itself
// only on the failure paths that take it back; the pointer is then null.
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
