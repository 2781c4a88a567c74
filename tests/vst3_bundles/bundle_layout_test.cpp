// The test plug-ins the VST3 host tests load: built where the tests look for
// them, in the Linux bundle layout, and loadable with their entry points.

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <ostream>
#include <string>

namespace velmora {
namespace {

namespace fs = std::filesystem;

#if defined(__x86_64__)
// The layout names this folder after machine and system. The tests must therefore target the same
// architecture as the bundles, and any architecture outside these three leaves kBundleArch
// undeclared.
constexpr const char* kBundleArch = "x86_64-linux";
#elif defined(__aarch64__)
constexpr const char* kBundleArch = "aarch64-linux";
#elif defined(__i386__)
constexpr const char* kBundleArch = "i386-linux";
#endif

struct TestBundle {
    const char* name;
    const char* folder;
};

// GoogleTest finds this by argument-dependent lookup, so a failure shows the bundle's name instead
// of the struct's raw bytes.
void PrintTo(const TestBundle& bundle, std::ostream* out) { *out << bundle.name; }
std::string bundle_name(const ::testing::TestParamInfo<TestBundle>& info) { return info.param.name; }

// A folder ending in VelmoraTestGain.vst3 gives
// VelmoraTestGain.vst3/Contents/x86_64-linux/VelmoraTestGain.so on a 64-bit Intel build.
fs::path shared_object(const TestBundle& bundle) {
    return fs::path(bundle.folder) / "Contents" / kBundleArch / (std::string(bundle.name) + ".so");
}

// Just enough of the COM-style base interface to release the factory again.
struct UnknownVtable {
    // Calls go by slot position, so release must stay third even though the other two slots are
    // not called here.
    int32_t (*query_interface)(void* self, const uint8_t* iid, void** object);
    uint32_t (*add_ref)(void* self);
    uint32_t (*release)(void* self);
};

class Vst3Bundle : public ::testing::TestWithParam<TestBundle> {};

TEST_P(Vst3Bundle, HasTheLinuxLayout) {
    const fs::path folder(GetParam().folder);
    EXPECT_EQ(folder.filename(), std::string(GetParam().name) + ".vst3");
    EXPECT_TRUE(fs::is_directory(folder)) << folder;
    EXPECT_TRUE(fs::is_regular_file(shared_object(GetParam()))) << shared_object(GetParam());
}

TEST_P(Vst3Bundle, LoadsAndExportsTheModuleEntryPoints) {
    const fs::path library = shared_object(GetParam());
    // RTLD_NOW makes an unresolved symbol fail here rather than in a later call. RTLD_LOCAL keeps
    // the identically named entry points of the two bundles apart.
    void* handle = dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle, nullptr) << dlerror();

    using ModuleEntry = bool (*)(void*);
    using ModuleExit = bool (*)();
    using GetPluginFactory = void* (*)();
    auto module_entry = reinterpret_cast<ModuleEntry>(dlsym(handle, "ModuleEntry"));
    auto module_exit = reinterpret_cast<ModuleExit>(dlsym(handle, "ModuleExit"));
    auto get_factory = reinterpret_cast<GetPluginFactory>(dlsym(handle, "GetPluginFactory"));
    ASSERT_NE(module_entry, nullptr);
    ASSERT_NE(module_exit, nullptr);
    ASSERT_NE(get_factory, nullptr);

    // The order matters: enter the module, get the factory, release it, leave the module, and
    // unload last, while no pointer into the library is still in use.
    EXPECT_TRUE(module_entry(handle));
    void* factory = get_factory();
    ASSERT_NE(factory, nullptr);
    (*static_cast<UnknownVtable**>(factory))->release(factory);
    EXPECT_TRUE(module_exit());

    EXPECT_EQ(dlclose(handle), 0) << dlerror();
}

INSTANTIATE_TEST_SUITE_P(TestPlugins, Vst3Bundle,
                         ::testing::Values(TestBundle{"VelmoraTestSynth", VELMORA_TEST_SYNTH_VST3},
                                           TestBundle{"VelmoraTestGain", VELMORA_TEST_GAIN_VST3}),
                         bundle_name);

}  // namespace
}  // namespace velmora
