// The runtime root: which folder the search picks from the working directory
// and the executable's folder, and what select_runtime_root logs and changes.

#include <gtest/gtest.h>

#include <spdlog/sinks/ostream_sink.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/core/logging.h"
#include "app/shell/runtime_root.h"
#include "support/temp_folder.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;
using testing::ScopedCwd;
using testing::TempFolder;
using testing::write_text;

// Paths are relative to a fresh temporary folder. Executables sit at least
// four folders deep, so no candidate folder lies outside it.
struct RootCase {
    const char* name;
    // Folders are made with their missing parents, so "root/synths" also creates "root". An
    // expected folder therefore needs no entry of its own.
    std::vector<std::string> folders;
    std::vector<std::string> files;
    // Empty stands for a working directory or an executable path that could not be read. The
    // search must then go on with the other one alone.
    std::optional<std::string> cwd;
    std::optional<std::string> exe;
    std::optional<std::string> expected;
};

// Ancestors are counted from the executable's folder. For "root/1/2/3/4/velmora" that folder is
// "root/1/2/3/4", so 3, 2 and 1 are the first three ancestors and "root" is the fourth, the last
// one searched. One level deeper "root" is the fifth, and only a working directory can still
// select it.
const std::vector<RootCase> kRootCases = {
    {"working directory with synths", {"root/synths", "a/b/c/d"}, {}, "root", "a/b/c/d/velmora", "root"},
    {"executable folder with synths", {"a/b/c/app/synths", "work"}, {}, "work", "a/b/c/app/velmora", "a/b/c/app"},
    {"assets containing sample_kits", {"a/b/c/app/assets/sample_kits", "work"}, {}, "work", "a/b/c/app/velmora",
     "a/b/c/app"},
    {"sample_kits beside assets does not count",
     {"a/b/c/app/assets", "a/b/c/app/sample_kits", "work/assets", "work/sample_kits"},
     {},
     "work",
     "a/b/c/app/velmora",
     std::nullopt},
    {"a file named synths counts", {"work", "a/b/c/app"}, {"a/b/c/app/synths"}, "work", "a/b/c/app/velmora",
     "a/b/c/app"},
    {"a file named sample_kits inside assets counts", {"work", "a/b/c/app/assets"}, {"a/b/c/app/assets/sample_kits"},
     "work", "a/b/c/app/velmora", "a/b/c/app"},
    {"fourth ancestor of the executable folder", {"root/synths", "work"}, {}, "work", "root/1/2/3/4/velmora", "root"},
    {"fifth ancestor is not searched", {"root/synths", "work"}, {}, "work", "root/1/2/3/4/5/velmora", std::nullopt},
    {"deep executable, root as working directory", {"root/synths"}, {}, "root", "root/1/2/3/4/5/velmora", "root"},
    {"working directory wins over executable folder",
     {"cwdroot/synths", "a/b/c/exeroot/synths"},
     {},
     "cwdroot",
     "a/b/c/exeroot/velmora",
     "cwdroot"},
    {"nearest qualifying folder above the executable wins",
     {"r/synths", "r/a/b/c/synths", "work"},
     {},
     "work",
     "r/a/b/c/velmora",
     "r/a/b/c"},
    {"unreadable working directory leaves the executable side", {"a/b/c/app/synths"}, {}, std::nullopt,
     "a/b/c/app/velmora", "a/b/c/app"},
    {"unreadable executable path leaves the working directory", {"root/synths"}, {}, "root", std::nullopt, "root"},
    {"nothing readable", {"root/synths"}, {}, std::nullopt, std::nullopt, std::nullopt},
    {"executable path without a folder", {"work"}, {}, "work", "velmora", std::nullopt},
};

TEST(RuntimeRoot, SearchPicksTheFirstQualifyingCandidate) {
    for (const RootCase& c : kRootCases) {
        SCOPED_TRACE(c.name);
        // A new folder for each case, since a "synths" left by an earlier case could qualify in a
        // later one.
        TempFolder temp;
        for (const std::string& folder : c.folders) fs::create_directories(temp / folder);
        // The files are empty: the cases about files named synths and sample_kits rest on the name
        // being there, not on any content.
        for (const std::string& file : c.files) write_text(temp / file, "");

        // An empty optional stays empty instead of becoming the temporary folder itself, so the
        // same helper serves the inputs and an expected "not found".
        const auto absolute = [&](const std::optional<std::string>& relative) -> std::optional<fs::path> {
            if (!relative) return std::nullopt;
            return temp / *relative;
        };
        // A bare file name has no folder to search, wherever the test runs.
        const std::optional<fs::path> exe =
            c.exe && fs::path(*c.exe).has_parent_path() ? absolute(c.exe) : std::optional<fs::path>(c.exe);

        EXPECT_EQ(find_runtime_root_from(absolute(c.cwd), exe), absolute(c.expected));
    }
}

// The entry logger's records as "level text" lines while it lives.
class EntryLogCapture {
public:
    // Members are initialised in the order they are declared, so logger_ is set before its level
    // is read, and stream_ exists before the sink that writes to it.
    EntryLogCapture() : logger_(log_target(kLogEntry)), old_level_(logger_->level()) {
        // Only the level and the message, without time or logger name, so that whole lines can be
        // compared exactly.
        sink_->set_pattern("%l %v");
        logger_->sinks().push_back(sink_);
        logger_->set_level(spdlog::level::trace);
    }
    // The sink refers to stream_, which dies with this object. It has to leave the logger's list
    // here, or a later record would be written to a destroyed stream.
    ~EntryLogCapture() {
        auto& sinks = logger_->sinks();
        sinks.erase(std::remove(sinks.begin(), sinks.end(), sink_), sinks.end());
        logger_->set_level(old_level_);
    }

    std::vector<std::string> lines() const {
        std::vector<std::string> result;
        std::istringstream in(stream_.str());
        for (std::string line; std::getline(in, line);) result.push_back(line);
        return result;
    }

private:
    std::ostringstream stream_;
    std::shared_ptr<spdlog::logger> logger_;
    std::shared_ptr<spdlog::sinks::ostream_sink_st> sink_ = std::make_shared<spdlog::sinks::ostream_sink_st>(stream_);
    spdlog::level::level_enum old_level_;
};

TEST(RuntimeRoot, SelectingMovesIntoTheRootAndLogsEachStep) {
    TempFolder temp;
    // The expected log lines are compared as text with paths taken from the working directory.
    // Resolving links first keeps both spellings equal where the temporary folder is reached
    // through a link.
    const fs::path base = fs::canonical(temp.path());
    fs::create_directories(base / "root/assets/sample_kits");
    fs::create_directories(base / "work");
    ScopedCwd cwd(base / "work");
    EntryLogCapture log;

    // Nothing creates bin/x/y or the executable; the path alone drives the search. From the folder
    // "root/bin/x/y" the ancestors are x, bin and root, so the root is found at the third.
    select_runtime_root_for(base / "root/bin/x/y/velmora");

    EXPECT_EQ(fs::current_path(), base / "root");
    EXPECT_EQ(log.lines(), (std::vector<std::string>{
                               "info runtime cwd(before): " + (base / "work").string(),
                               "info runtime root(selected): " + (base / "root").string(),
                               "info runtime cwd(after): " + (base / "root").string(),
                           }));
}

TEST(RuntimeRoot, NoRootWarnsAndKeepsTheWorkingDirectory) {
    TempFolder temp;
    const fs::path base = fs::canonical(temp.path());
    // A sample_kits folder outside assets does not qualify, so the working directory is a near
    // miss and not just an empty folder.
    fs::create_directories(base / "work/sample_kits");
    // Five levels keep the search inside the temporary folder: from e the four ancestors are d, c,
    // b and a.
    fs::create_directories(base / "a/b/c/d/e");
    ScopedCwd cwd(base / "work");
    EntryLogCapture log;

    select_runtime_root_for(base / "a/b/c/d/e/velmora");

    EXPECT_EQ(fs::current_path(), base / "work");
    // With no root chosen there is no "cwd(after)" record, and the missing root is a warning, not
    // an error.
    EXPECT_EQ(log.lines(), (std::vector<std::string>{
                               "info runtime cwd(before): " + (base / "work").string(),
                               "warning runtime root: (not found)",
                           }));
}

}  // namespace
}  // namespace velmora
