/*
 * Reads and appends a binary trace in which each record is a RecordHead followed by its path,
 * second path and data, with nothing between them. The head is copied as raw memory both ways, so
 * writer and reader must agree on the struct's layout and byte order.
 */
#include "Trace.h"

#include <fstream>
#include <iterator>
#include <stdexcept>

namespace powercut {

std::vector<Record> ReadTrace(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read the trace " + path);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<Record> records;
    std::size_t at = 0;
    while (at < bytes.size()) {
        RecordHead head{};
        if (bytes.size() - at < sizeof head) throw std::runtime_error("the trace " + path + " ends inside a record");
        bytes.copy(reinterpret_cast<char*>(&head), sizeof head, at);
        at += sizeof head;
        // The first length is widened before the sum, so the two 32-bit lengths are not added in
        // 32 bits, where they could wrap.
        const std::size_t rest = std::size_t{head.pathLength} + head.path2Length + head.dataLength;
        if (bytes.size() - at < rest) throw std::runtime_error("the trace " + path + " ends inside a record");
        Record r;
        r.call = head.call;
        r.fd = head.fd;
        r.flags = head.flags;
        r.offset = head.offset;
        r.path = bytes.substr(at, head.pathLength);
        at += head.pathLength;
        r.path2 = bytes.substr(at, head.path2Length);
        at += head.path2Length;
        r.data = bytes.substr(at, head.dataLength);
        at += head.dataLength;
        records.push_back(std::move(r));
    }
    return records;
}

// Opens and closes the file on each call, in append mode, so a record lands after whatever the
// file holds by then.
void AppendRecord(const std::string& path, const Record& record) {
    std::ofstream out(path, std::ios::binary | std::ios::app);
    const RecordHead head{record.call,
                          record.fd,
                          record.flags,
                          static_cast<std::uint32_t>(record.path.size()),
                          static_cast<std::uint32_t>(record.path2.size()),
                          0,
                          record.offset,
                          record.data.size()};
    out.write(reinterpret_cast<const char*>(&head), sizeof head);
    out << record.path << record.path2 << record.data;
    // A failed open or write leaves the stream in a failed state, so this one test covers them
    // too.
    if (!out.flush()) throw std::runtime_error("cannot write the trace " + path);
}

}  // namespace powercut
