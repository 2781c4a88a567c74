// Feeds arbitrary bytes, as the "project.json" of a project folder, to the
// load that Open runs: the file read, repaired, its clips' notes loaded and
// flattened, the project installed and synced to the engine. A project that
// loads is then frozen into render jobs as the command-line render does
// before its first block. Beyond crashes, hangs and memory faults it checks
// that a failed load says why and that a loaded project's engine handles
// and routes match its tracks.

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <vector>

#include "app/model/project_length.h"
#include "app/render/project_render_jobs.h"
#include "app/render/render_range.h"
#include "app/render/wav_writer.h"
#include "app/shell/daw_app.h"
#include "fuzz/fuzz_harness.h"
#include "support/temp_folder.h"
#include "app/project_commands/project_folder_load_commands.h"
#include "app/shell/daw_app_commands.h"

namespace {

namespace fs = std::filesystem;
using velmora::fuzzing::check;

// The sound that the seeds' audio clips and sampler samples name, so that
// their decoding and scheduling run too: a short 16-bit mono ramp.
void write_seed_media(const fs::path& project) {
    constexpr std::uint32_t kFrames = 64;
    const auto format = velmora::wav_output_format(48000, 1, velmora::WavBitDepth::Int16);
    std::vector<std::uint8_t> bytes = velmora::wav_header(format, kFrames * 2);
    for (std::uint32_t i = 0; i < kFrames; ++i) {
        const auto sample = static_cast<std::uint16_t>(i * 512);
        bytes.push_back(static_cast<std::uint8_t>(sample & 0xFF));
        bytes.push_back(static_cast<std::uint8_t>(sample >> 8));
    }
    for (const char* name : {"audio/tone.wav", "samples/tone.wav"}) {
        fs::create_directories((project / name).parent_path());
        velmora::fuzzing::write_input_file(project / name, bytes.data(), bytes.size());
    }
}

// One folder and one application object per process: each input replaces
// the project the previous one left open, as a second Open would.
struct Harness {
    velmora::testing::TempFolder scratch;
    fs::path project = scratch / "project";
    fs::path renders = scratch / "renders";
    std::unique_ptr<velmora::DawApp> app;

    Harness() {
        write_seed_media(project);
        // The user's own settings stay out of the run.
        ::setenv("APPDATA", scratch.path().c_str(), 1);
        ::setenv("HOME", scratch.path().c_str(), 1);
        app = std::make_unique<velmora::DawApp>();
        // Each load saves the recent-projects list, flushed to disk; in a
        // folder that does not exist that save fails at once (the list in
        // memory is kept), so runs spend their time on the load itself.
        app->settings_path = (scratch / "no-settings" / "settings.velmo.json").string();
    }
};

void check_loaded(const velmora::DawApp& app) {
    const std::size_t tracks = app.project.tracks.size();
    check(app.track_runtimes.size() == tracks);
    for (const velmora::NodeRouteLink& route : app.project.node_routes) {
        check(route.from_track < tracks && route.to_track < tracks);
    }
}

// What the command-line render builds before its first block.
void prepare_render(const Harness& harness) {
    velmora::DawApp& app = *harness.app;
    velmora::RenderSettings settings;
    settings.render_end_beats = std::fmax(velmora::project_end_beats(app.project), 0.25f);
    const velmora::ProjectRenderSource source{app.project, velmora::ClipAudioFolder{harness.project.string(), {}},
                                              app.engine->audio_cache, app.settings.buffer_size,
                                              app.project.master_settings};
    const auto jobs = velmora::build_project_render_jobs(source, settings, harness.renders);
    if (!jobs) return;
    for (const velmora::RenderJob& job : *jobs) {
        const velmora::RenderRange range = velmora::render_range(job);
        check(range.end_sample >= range.start_sample);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Harness harness;
    velmora::fuzzing::write_input_file(harness.project / "project.json", data, size);
    const auto loaded = load_project_folder(*harness.app, harness.project.string());
    if (!loaded) {
        check(!loaded.error().empty());
        return 0;
    }
    check_loaded(*harness.app);
    prepare_render(harness);
    return 0;
}
