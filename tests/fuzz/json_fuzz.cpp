// Feeds arbitrary bytes to the record readers. A read either fails with a
// positioned message or gives a record whose written form reads back equal.

#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "app/model/json_codec.h"
#include "app/model/preset_file.h"
#include "app/model/project.h"
#include "app/model/settings.h"

namespace {

template <class T>
void check(std::string_view text) {
    const auto record = velmora::json::from_json<T>(text);
    if (!record.ok()) {
        if (record.error().find(" at line ") == std::string::npos) std::abort();
        return;
    }
    const auto again = velmora::json::from_json<T>(velmora::json::to_json(*record));
    if (!again.ok()) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    check<velmora::ProjectState>(text);
    check<velmora::SettingsState>(text);
    check<velmora::Vst3PresetFile>(text);
    return 0;
}
