/*
 * Pins the plain values behind plugin entries: source names, the QuillSynth entry, and the
 * equality and text forms of entries and editor targets. Each test builds its own values and
 * shares no state, so they can run in any order.
 */
#include "app/model/plugin_entry.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>

namespace velmora {
namespace {

TEST(PluginSourceTest, DisplayNames) {
    EXPECT_EQ(plugin_source_name(PluginSource::Native), "Native");
    EXPECT_EQ(plugin_source_name(PluginSource::Bundled), "Bundled");
    EXPECT_EQ(plugin_source_name(PluginSource::System), "System");
}

TEST(PluginEntryTest, QuillSynthEntryIsTheNativeInstrumentOnlySampler) {
    const PluginEntry entry = quillsynth_plugin_entry();
    EXPECT_EQ(entry.path, "native:quillsynth");
    EXPECT_EQ(entry.format, PluginFormat::Native);
    EXPECT_FALSE(entry.clap_id.has_value());
    EXPECT_EQ(entry.name, "QuillSynth (Sampler)");
    EXPECT_EQ(entry.source, PluginSource::Native);
    EXPECT_TRUE(entry.instrument_only);
}

TEST(PluginEntryTest, EqualityLooksAtEveryField) {
    // Every field holds something that a change below can move away from; clap_id has a value so
    // that both another id and no id can be tried.
    const PluginEntry base{"/usr/lib/clap/Multi.clap", PluginFormat::Clap, "com.example.multi.a",
                           "Multi A (CLAP)", PluginSource::System, false};
    EXPECT_EQ(base, PluginEntry(base));

    struct Change {
        const char* field;
        std::function<void(PluginEntry&)> apply;
    };
    const Change changes[] = {
        {"path", [](PluginEntry& e) { e.path = "/usr/lib/clap/Other.clap"; }},
        {"format", [](PluginEntry& e) { e.format = PluginFormat::Vst3; }},
        {"clap_id other", [](PluginEntry& e) { e.clap_id = "com.example.multi.b"; }},
        {"clap_id none", [](PluginEntry& e) { e.clap_id.reset(); }},
        {"name", [](PluginEntry& e) { e.name = "Multi B (CLAP)"; }},
        {"source", [](PluginEntry& e) { e.source = PluginSource::Bundled; }},
        {"instrument_only", [](PluginEntry& e) { e.instrument_only = true; }},
    };
    // Each round changes a fresh copy, so exactly one field differs from base. A field left out of
    // the comparison fails here under its label, and a newly added field needs a row of its own.
    for (const Change& change : changes) {
        PluginEntry changed = base;
        change.apply(changed);
        EXPECT_NE(changed, base) << change.field;
    }
}

TEST(PluginEditorTargetTest, EqualOnlyForSameVariantAndIndexes) {
    using T = PluginEditorTarget;
    EXPECT_EQ(T::instrument(1), T::instrument(1));
    EXPECT_EQ(T::effect(1, 0), T::effect(1, 0));

    EXPECT_NE(T::effect(1, 0), T::effect(1, 1));
    EXPECT_NE(T::effect(1, 0), T::effect(2, 0));
    EXPECT_NE(T::instrument(1), T::instrument(2));
    // An instrument target and slot 0 of the same track are different windows.
    EXPECT_NE(T::instrument(1), T::effect(1, 0));
    EXPECT_NE(T::effect(1, 0), T::instrument(1));
}

TEST(PluginEditorTargetTest, TextForm) {
    using T = PluginEditorTarget;
    EXPECT_EQ(to_string(T::instrument(2)), "Instrument(2)");
    EXPECT_EQ(to_string(T::effect(2, 0)), "Effect(2, 0)");
    // Track 0 with slot 12 shows the order of the numbers: track first, then slot.
    EXPECT_EQ(to_string(T::effect(0, 12)), "Effect(0, 12)");
    // The largest index must print in full, unsigned and without narrowing.
    const std::size_t max = std::numeric_limits<std::size_t>::max();
    EXPECT_EQ(to_string(T::instrument(max)), "Instrument(" + std::to_string(max) + ")");
}

TEST(PluginEditorTargetTest, InstrumentTargetOfSelectedTrack) {
    EXPECT_EQ(instrument_target(std::nullopt), std::nullopt);
    // Index 0 is a real track, so it must not be mistaken for no selection.
    EXPECT_EQ(instrument_target(0), PluginEditorTarget::instrument(0));
    EXPECT_EQ(instrument_target(3), PluginEditorTarget::instrument(3));
}

}  // namespace
}  // namespace velmora
