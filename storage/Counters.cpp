// The identifier counters of the one-row table (storage/Counters.h).
#include "storage/Counters.h"

#include <cstdint>
#include <limits>
#include <string>

#include <VarnelDao/CDaoRecordset.h>
#include <VarnelDao/JetError.h>

#include "schema/Catalogue.h"
#include "storage/Query.h"
#include "storage/Session.h"

namespace varnel::storage {

// The counter is read and advanced inside one changeable dynaset on a
// database opened for writing; the engine holds a write transaction from its
// Open to its Close, so processes sharing the file never draw the same
// identifier. A reservation that would carry the counter outside the 32-bit
// range is refused with the engine's numeric-overflow error and leaves the
// counter as it was. A number of 0 changes nothing, so it only reads: the
// database and the dynaset are opened read-only, and a process that may not
// write the file reads the counter all the same.
Status DrawCounter(Session& session, std::uint16_t table, const char* counterName, std::int32_t number,
                   std::int32_t* value) {
    Query whole;
    whole.table = table;
    const std::string sql = JetSql(session.GetShareDBKind(), whole, {}, JetHead::kTitle);
    const bool readOnly = number == 0;

    const Status opened = readOnly ? session.OpenSession(1, sql.c_str(), kOpenDynaset, kOptionReadOnly)
                                   : session.OpenSession(0, sql.c_str(), kOpenDynaset, kOptionInconsistent);
    if (!opened.ok()) return opened;
    SessionCloser closer(session);

    const Status status = Attempt([&]() -> Status {
        CDaoRecordset& recordset = *session.m_pRecordset;
        recordset.Requery();

        _STFIELDDATA counter{};
        std::int32_t position = 0;
        if (!session.GetFieldData(table, counterName, &counter, &position)) return Status::Absent();

        const Status read = session.GetDataFromField(table, counter.eFieldID, value, &recordset);
        if (!read.ok() || readOnly) return read;

        const std::int64_t next = static_cast<std::int64_t>(*value) + number;
        if (next > std::numeric_limits<std::int32_t>::max() || next < std::numeric_limits<std::int32_t>::min())
            return Status::Engine(dao::jet::kNumericOverflow);
        auto nextValue = static_cast<std::int32_t>(next);

        recordset.Edit();
        const Status written = session.SetDataToField(table, counter.eFieldID, &nextValue, &recordset);
        if (written.ok()) recordset.Update();
        return written;
    });
    return closer.Close(status);
}

}  // namespace varnel::storage
