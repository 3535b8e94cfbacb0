/*
 * Holds the clearing password in a function-local static, so the environment is read once and the
 * returned pointer stays valid until program exit.
 */
#include "schema/ClearPassword.h"

#include <cstdlib>
#include <string>

#include "schema/Catalogue.h"

namespace varnel {

const char* ClearPassword() {
    static const std::string password = [] {
        const char* value = std::getenv(kClearPasswordVariable);
        std::string text = value ? value : "";
        if (text.size() > kPasswordSize - 1) text.resize(kPasswordSize - 1);
        return text;
    }();
    return password.c_str();
}

}  // namespace varnel
