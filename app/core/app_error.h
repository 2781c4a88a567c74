/*
 * Pairs a message with a kind that selects its prefix, and turns the pair into the plain text
 * failure that Result-returning functions hand back.
 */
#pragma once
// The application's error kinds, shown with their prefix ("Plugin error: ...").

#include <string>
#include <utility>

#include "app/core/result.h"

namespace velmora {

struct AppError {
    enum class Kind { Io, Serialization, Plugin, Other };

    Kind kind = Kind::Other;
    std::string message;

    std::string display() const {
        switch (kind) {
            case Kind::Io: return "IO error: " + message;
            case Kind::Serialization: return "Serialization error: " + message;
            case Kind::Plugin: return "Plugin error: " + message;
            case Kind::Other: break;
        }
        return "Other error: " + message;
    }
};

// The kind survives only as text: plugin_error("no reply") becomes a Failure reading "Plugin
// error: no reply".
inline Failure fail(const AppError& error) { return Failure{error.display()}; }
inline AppError plugin_error(std::string message) { return {AppError::Kind::Plugin, std::move(message)}; }

}  // namespace velmora
