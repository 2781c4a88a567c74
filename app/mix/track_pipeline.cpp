/*
 * Renders one track's block: the sampler and the plug-in instrument play the gathered events,
 * audio clips are added, the effects run over the sum, and the level scales the result into the
 * output. TrackPass holds the references of one call and whether sound was made; the steps pass
 * their events and audio on through the scratch lists and scratch.track_buffer. Their order in
 * run() matters, because later steps read what earlier ones left: the effects may hear the
 * instruments' events, and the meters count them.
 */
#include "app/mix/track_pipeline.h"

#include <algorithm>
#include <cmath>

#include "app/mix/clip_playback.h"
#include "app/mix/effect_chain_stage.h"
#include "app/mix/instrument_stage.h"
#include "app/mix/note_index.h"
#include "app/mix/plugin_automation.h"

namespace velmora {

namespace {

// Three events show as 0.1875, and 16 or more as full activity.
constexpr float kActivityPerEvent = 0.0625f;

bool has_note_on(std::span<const MidiEvent> events) {
    return std::any_of(events.begin(), events.end(),
                       [](const MidiEvent& e) { return e.kind == MidiEvent::Kind::NoteOn; });
}

// One track through one block, step by step.
struct TrackPass {
    const BlockContext& block;
    const TrackBlockInput& in;
    TrackBlockOutput& out;
    TrackScratch& scratch;
    bool produced = false;  // the track made sound this block

    bool live_input() const { return block.live.input && in.state; }

    void collect_note_events() {
        // Both lists are cleared even when nothing plays, because event_sources hands them on
        // regardless and the last block's notes would sound again.
        scratch.note_events.clear();
        if (in.notes && *in.notes) {
            collect_indexed_note_events(**in.notes, in.notes->index(), block.block_start, block.block_end,
                                        block.samples_per_beat, scratch.note_positions, scratch.note_events);
        }
        scratch.launched_events.clear();
        if (block.live.launched_clips && in.slot && *in.slot) {
            slot_note_events(**in.slot, block.block_start, block.block_end, block.samples_per_beat,
                             scratch.launched_events);
        }
    }

    InstrumentEventSources event_sources(bool release_held_keys) const {
        // The spans point into the scratch lists, so those must not change until the events have
        // been gathered.
        return {block.restart,
                block.looped,
                release_held_keys,
                scratch.note_events,
                scratch.launched_events,
                live_input() ? &in.state->live_midi : nullptr};
    }

    // Returns whether the sampler heard a note-on. Live input it takes out
    // of the queue does not reach a plug-in instrument beside it.
    bool play_sampler() {
        // Cleared before the early return, since effect_events takes a filled list to mean that
        // the sampler heard something this block.
        scratch.sampler_events.clear();
        if (!in.sampler || !in.state) return false;
        const SamplerBlock sampler{scratch.track_buffer, block.channels,   block.sample_rate,
                                   block.block_start,    block.block_end, event_sources(false)};
        // True while voices still sound, so a ringing tail counts as sound even in a block without
        // events.
        if (run_sampler_block(sampler, *in.state, in.sampler_sounds, block.cache, scratch.sampler_events,
                              scratch.sampler_audio)) {
            produced = true;
        }
        // These reach the activity meters only when no plug-in instrument follows:
        // play_or_apply_learned_controllers clears the list before refilling it.
        scratch.played_events.insert(scratch.played_events.end(), scratch.sampler_events.begin(),
                                     scratch.sampler_events.end());
        return has_note_on(scratch.sampler_events);
    }

    // Returns whether the plug-in instrument's events held a note-on.
    bool play_instrument_plugin() {
        // Without an instrument the events are still gathered when the effects are to hear them.
        if (!in.instrument && !block.effects_hear_events) return false;
        gather_instrument_events(event_sources(block.release_held_keys), scratch.block_events);
        if (!in.instrument) return false;
        const bool note_on = has_note_on(scratch.block_events);
        // Runs before the learned controllers, so a controller has the last word on a parameter
        // that both set in this block.
        apply_automation(in.lanes, AutomationTarget::instrument(), in.instrument, block.block_beat);
        // The activity meters count what reached the plug-in.
        play_or_apply_learned_controllers(scratch.block_events, in.learned, in.instrument, scratch.played_events);
        // The early returns above do not write these three, which then stay as the caller left
        // them.
        InstrumentOutput instrument_output{out.instrument_samples, out.instrument_channels, out.instrument_active};
        // The namespace is spelled out because the member function of the same name would hide the
        // free one.
        if (velmora::play_instrument_plugin(in.instrument, scratch.played_events, block.frames, block.channels,
                                            block.transport, scratch.plugin_buffer, scratch.track_buffer,
                                            instrument_output)) {
            produced = true;
        }
        return note_on;
    }

    void publish_activity() {
        const std::size_t played = scratch.played_events.size();
        const float activity = played == 0 ? 0.0f : std::min(static_cast<float>(played) * kActivityPerEvent, 1.0f);
        // Needs a state; run() calls this only when the block is metered and the state is there.
        // Both sides show the same value.
        in.state->activity_left.store(activity);
        in.state->activity_right.store(activity);
    }

    void play_clips() {
        for (const ClipRenderItem& item : in.clips) {
            // The item's audio is dereferenced unchecked, so the list must hold only clips whose
            // audio is there.
            render_clip_block(scratch.track_buffer, block.channels, item.clip, *item.audio, block.block_start,
                              block.block_end, block.sample_rate);
            produced = true;
        }
        if (block.live.launched_clips && in.slot && *in.slot && block.cache) {
            if (auto item = slot_audio_item(**in.slot, block.samples_per_beat, *block.cache)) {
                render_clip_block(scratch.track_buffer, block.channels, item->clip, *item->audio, block.block_start,
                                  block.block_end, block.sample_rate);
                produced = true;
            }
        }
    }

    // What the effects hear: in a render, the sampler's events when it heard
    // any, else the events gathered for a plug-in instrument.
    std::span<const MidiEvent> effect_events() const {
        if (!block.effects_hear_events) return {};
        if (!scratch.sampler_events.empty()) return scratch.sampler_events;
        return scratch.block_events;
    }

    void run_effects() {
        // Must be as long as the track buffer, because the two may trade places below.
        scratch.spare_buffer.resize(block.len);
        const EffectChainBlock chain{in.effects,     in.bypass,     in.lanes, block.block_beat,
                                     scratch.pending_effect_changes, effect_events(), block.channels,
                                     block.transport};
        EffectPeaks peaks{scratch.effect_in_peaks, scratch.effect_out_peaks};
        const bool metered = block.live.meters && in.state;
        const EffectChainResult result =
            run_effect_chain(chain, scratch.track_buffer, scratch.spare_buffer, metered ? &peaks : nullptr);
        if (result.processed) produced = true;
        // The chain may end in either buffer. Swapping the vectors brings the result back to
        // track_buffer without copying samples.
        if (result.in_spare) scratch.track_buffer.swap(scratch.spare_buffer);
        if (!metered) return;
        // A busy lock is not waited for; the meters then keep their earlier values.
        if (auto meters = in.state->effect_in_meters.try_lock()) {
            (*meters)->assign(scratch.effect_in_peaks.begin(), scratch.effect_in_peaks.end());
        }
        if (auto meters = in.state->effect_out_meters.try_lock()) {
            (*meters)->assign(scratch.effect_out_peaks.begin(), scratch.effect_out_peaks.end());
        }
    }

    // Before the level.
    void publish_peaks() {
        float left = 0.0f;
        float right = 0.0f;
        for (std::size_t f = 0; f < block.frames; ++f) {
            // Only the first two channels are metered; further ones do not count towards the peak.
            left = std::max(left, std::fabs(scratch.track_buffer[f * block.channels]));
            if (block.channels >= 2) right = std::max(right, std::fabs(scratch.track_buffer[f * block.channels + 1]));
        }
        if (block.channels < 2) right = left;
        in.state->peak_left.store(left);
        in.state->peak_right.store(right);
        in.state->peak.store(std::max(left, right));
    }

    void apply_level() {
        // Only the final copy is left out: by now the instruments, effects and meters have been
        // through the block.
        if (!out.output) return;
        out.output->resize(scratch.track_buffer.size());
        // A track level is a gain, never a polarity flip: a negative level
        // (or one that is not a number) silences the track. Above 1 it
        // plays as it stands.
        const float level = in.level > 0.0f ? in.level : 0.0f;
        std::transform(scratch.track_buffer.begin(), scratch.track_buffer.end(), out.output->begin(),
                       [level](float x) { return x * level; });
    }

    void run() {
        scratch.track_buffer.resize(block.len);
        std::fill(scratch.track_buffer.begin(), scratch.track_buffer.end(), 0.0f);
        // These lists are emptied here because a step that fills them may be skipped or return
        // early, and later steps read them all the same.
        scratch.pending_effect_changes.clear();
        scratch.played_events.clear();
        scratch.block_events.clear();

        // Whatever the instrument (a plug-in, the sampler or none), the
        // queue is emptied every block: the effects' edits wait for them in
        // the scratch list, and the queue never fills up.
        if (live_input()) take_queued_param_changes(*in.state, in.instrument, scratch.pending_effect_changes);
        collect_note_events();
        bool note_on = play_sampler();
        // The call stands left of the || so that the plug-in runs even when the sampler heard a
        // note; the other way round it would be short-circuited and miss the block.
        note_on = play_instrument_plugin() || note_on;
        // At a start of playback whatever the instruments held from before is
        // dropped, unless the block starts a note.
        if (block.restart && !note_on) std::fill(scratch.track_buffer.begin(), scratch.track_buffer.end(), 0.0f);
        const bool metered = block.live.meters && in.state;
        if (metered) publish_activity();

        // Clips come after the silencing above, so audio that begins right at the start of
        // playback is kept.
        play_clips();
        run_effects();

        if (metered) publish_peaks();
        // Only true is stored here, so tracks running in parallel cannot undo each other's mark.
        if (produced && block.rendered) block.rendered->store(true, std::memory_order_relaxed);
        apply_level();
    }
};

}  // namespace

void render_track_block(const BlockContext& block, const TrackBlockInput& input, TrackBlockOutput& output,
                        TrackScratch& scratch) {
    // The pass works in the scratch throughout, so tracks rendered at the same time need one each.
    TrackPass pass{block, input, output, scratch};
    pass.run();
}

BlockContext block_at(std::uint64_t start, std::size_t frames, std::size_t channels, float sample_rate,
                      double samples_per_beat) {
    BlockContext block;
    block.block_start = start;
    // The end is exclusive: 512 stereo frames from 48000 end at 48512, with a len of 1024.
    block.block_end = start + frames;
    block.frames = frames;
    block.channels = channels;
    block.len = frames * channels;
    block.sample_rate = sample_rate;
    block.samples_per_beat = samples_per_beat;
    // Sample 48000 at 24000 samples per beat is beat 2. The division is done in double, as a float
    // cannot hold every sample number above 16777216; samples_per_beat must not be zero.
    block.block_beat = static_cast<float>(static_cast<double>(start) / samples_per_beat);
    return block;
}

void silence_track_output(std::vector<float>& output, std::size_t len) {
    output.resize(len);  // room is kept; no allocation in the steady state
    std::fill(output.begin(), output.end(), 0.0f);
}

}  // namespace velmora
