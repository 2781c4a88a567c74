#pragma once
// Auto slicing for the clip launcher: cutting the arrangement on a grid of
// bars or phrases, or at the song's sections with launch settings per
// section, and the commands of the Edit menu and the arranger that run it
// as one undo step.

#include "app/shell/daw_app.h"
#include "app/model/section_launch.h"
#include "app/shell/auto_slice_mode.h"
#include "app/shell/slice_summary.h"

namespace velmora {

// Cuts every clip at each grid line of the mode strictly inside it (not
// within a twentieth of a beat of its end) and chains every track's
// pieces; Smart Sections builds the whole layout instead. The number of
// cuts. Undo, the changed flag and the status are the caller's.
std::uint64_t slice_clips_for_performance(DawApp& app, AutoSliceMode mode);

// Finds the song's sections, cuts every track at each section start,
// chains the pieces and writes each section's launch settings. All zero,
// with nothing changed, for a project without tracks or a song too long
// for section detection.
SliceSummary build_smart_performance(DawApp& app);

// Launch settings for the clips that start each section; the engine
// plays the new MIDI loop lengths at once.
SectionLaunchCounts apply_performance_sections(DawApp& app, std::span<const PerformanceSection> sections);

// Slices in the mode as one undo step, taken only when a clip was cut or
// configured: otherwise the undo and redo stacks and the changed flag stay
// as they were. What the slicing did; Smart Sections on a song too long
// for section detection fails with its status text and changes nothing.
Result<SliceSummary> auto_slice_as_one_step(DawApp& app, AutoSliceMode mode);

// The Edit menu's Auto Slice To Performance: slices in the mode and
// reports what it did in the status.
void auto_slice_to_performance(DawApp& app, AutoSliceMode mode);

// The arranger's Auto Performance button: Smart Sections, reported.
void build_auto_performance(DawApp& app);

}  // namespace velmora
