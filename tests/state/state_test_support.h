// Helpers shared by the saved-state tests.
#pragma once

#include <string>

namespace cellora::test {

// The message of the E thrown by f, or "<no error>" when f returns normally.
template<typename E, typename F> std::string thrownMessage(F &&f)
{
    try {
        f();
    } catch (const E &error) {
        return error.what();
    }
    return "<no error>";
}

} // namespace cellora::test
