// The application's error kinds as they reach status lines and logs.

#include <gtest/gtest.h>

#include "app/core/app_error.h"

namespace velmora {
namespace {

// Builds errors of four kinds and compares their display text with the full expected line, so
// prefix, colon and space all count. Backquotes and double quotes must pass through unescaped, and
// an empty message still keeps its prefix.
TEST(AppErrorTest, DisplaysEachKindWithItsPrefixAndTheMessageUnchanged) {
    struct Case {
        AppError error;
        const char* text;
    };
    const Case cases[] = {
        {{AppError::Kind::Io, "No such file or directory (os error 2)"},
         "IO error: No such file or directory (os error 2)"},
        {{AppError::Kind::Serialization, "expected `,` at line 3 column 7"},
         "Serialization error: expected `,` at line 3 column 7"},
        {{AppError::Kind::Plugin, "VST3 setupProcessing failed"}, "Plugin error: VST3 setupProcessing failed"},
        {{AppError::Kind::Plugin, "\"quoted\" text."}, "Plugin error: \"quoted\" text."},
        {{AppError::Kind::Other, ""}, "Other error: "},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.error.display(), c.text);
        // Turning an error into a failed result must keep the kind's prefix in the message.
        EXPECT_EQ(fail(c.error).message, c.text);
    }
}

}  // namespace
}  // namespace velmora
