// The one exception type of the launcher: a failure that carries its message.
// Every failure in the engine and the front end is thrown as a TFailure whose
// text is the plain sentence that the player or the log sees.
#pragma once

#include <exception>
#include <stdexcept>
#include <string>

class TFailure : public std::runtime_error {
public:
    explicit TFailure(const std::string& message) : std::runtime_error(message) {}
    std::string Message() const { return what(); }
};

// The text of any caught exception: a failure's message, another exception's
// what(), and a fixed sentence for anything else that was thrown.
inline std::string FailureText(const std::exception_ptr& caught) {
    try {
        std::rethrow_exception(caught);
    } catch (const std::exception& error) {
        return error.what();
    } catch (...) {
        return "An unknown failure happened";
    }
}
