// A CLAP module that offers no working plug-in, only the shapes a scan must
// cope with. FIXTURE_KIND picks one:
//   1 three descriptors: a full one, a null one, one with neither id nor name
//   2 a factory that lists nothing
//   3 no factory at all
//   4 an init that refuses
// Each entry call appends its name to the file named by
// $VELMORA_CLAP_FIXTURE_LOG, so a test can see that deinit followed init.

#include <clap/entry.h>
#include <clap/plugin-factory.h>

#include <cstdio>
#include <cstdlib>
#include <string_view>

#ifndef FIXTURE_KIND
#error "FIXTURE_KIND must be defined"
#endif

namespace {

void note(const char* call) {
    const char* log = std::getenv("VELMORA_CLAP_FIXTURE_LOG");
    if (!log) return;
    if (std::FILE* file = std::fopen(log, "a")) {
        std::fprintf(file, "%s\n", call);
        std::fclose(file);
    }
}

const char* kFeatures[] = {CLAP_PLUGIN_FEATURE_INSTRUMENT, nullptr};

const clap_plugin_descriptor_t kFull = {CLAP_VERSION_INIT, "velmora.fixture.one", "Fixture One", "Velmora", "", "", "", "1.0", "", kFeatures};
const clap_plugin_descriptor_t kBare = {CLAP_VERSION_INIT, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, kFeatures};

uint32_t plugin_count(const clap_plugin_factory_t*) { return FIXTURE_KIND == 1 ? 3 : 0; }

const clap_plugin_descriptor_t* descriptor(const clap_plugin_factory_t*, uint32_t index) {
    if (FIXTURE_KIND != 1) return nullptr;
    if (index == 0) return &kFull;
    if (index == 2) return &kBare;
    return nullptr;
}

const clap_plugin_t* create_plugin(const clap_plugin_factory_t*, const clap_host_t*, const char*) { return nullptr; }

const clap_plugin_factory_t kFactory = {plugin_count, descriptor, create_plugin};

bool entry_init(const char*) {
    note("init");
    return FIXTURE_KIND != 4;
}

void entry_deinit() { note("deinit"); }

const void* entry_get_factory(const char* id) {
    note("get_factory");
    if (FIXTURE_KIND == 3) return nullptr;
    return id && std::string_view(id) == CLAP_PLUGIN_FACTORY_ID ? &kFactory : nullptr;
}

}  // namespace

extern "C" CLAP_EXPORT const clap_plugin_entry_t clap_entry = {CLAP_VERSION_INIT, entry_init, entry_deinit, entry_get_factory};
