// The clearing password of the guarded table: a setting of the library.
#pragma once

namespace varnel {

// The password from the environment variable kClearPasswordVariable, read
// once, on first use, and cut to 29 characters. Empty when the variable is
// not set: then no password matches and the guarded table cannot be cleared.
// The text is never logged, printed or written to a file.
const char* ClearPassword();

}  // namespace varnel
