// How the settings apply to a connection once it is open.
#include "Connection.h"

#include "FileSystemKind.h"
#include "Settings.h"

namespace dao {

void Connection::ApplySettings(Access access) {
    const Settings& settings = m_settings;
    if (access == Access::Write && !readOnly()) {
        Statement mode(handle(), settings.JournalModeSqlFor(files::IsOnNetworkFileSystem(m_path)));
        mode.Run();
    } else if (access == Access::Read || access == Access::Inspect) {
        Exec("PRAGMA query_only=1");
    }
    Exec(settings.synchronousSql);
}

}  // namespace dao
