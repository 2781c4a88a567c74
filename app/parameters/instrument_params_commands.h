#pragma once
// What the instrument parameter list does to the track, its live plug-in and
// the recorded automation: keeping the stored list in step before drawing,
// and applying a row's, the program combo's and Randomize's changes. Each
// edit marks the project changed and takes one undo entry per gesture.

#include <cstddef>
#include <cstdint>

#include "app/parameters/parameters_requests.h"
#include "app/shell/daw_app.h"

namespace velmora {

// The status of a refused change: the live CLAP plug-in switched off
// parameter changes from the host.
inline constexpr const char* kParamChangesDisabled = "CLAP plug-in: DAW param changes disabled";

// Before the rows: the live refresh, the VST3 editor's last edit picked up,
// and the values fitted to the names.
void prepare_instrument_params(DawApp& app, std::size_t track);

// The last edit made in the selected VST3 instrument's own editor (when its
// lock is free) becomes the stored value of the first parameter with its
// id, and the last parameter edit.
void pick_up_editor_edit(DawApp& app, std::size_t track);

// Row `row` moved to `value` (or is held in a drag): stored, reported as the
// last edit, mirrored as a mapped VST3 controller, sent to the plug-in and,
// while recording automation, recorded. The first stored change of a
// gesture takes its undo entry.
void apply_param_row_change(DawApp& app, std::size_t track, std::size_t row, float value,
                            ParametersRequests& requests);

// The gesture of the rows ended: the next change takes a new undo entry.
void end_param_row_gesture(DawApp& app);

// The program parameter at `row` takes the program's value; one undo entry.
void apply_program_choice(DawApp& app, std::size_t track, std::size_t row, std::uint8_t program,
                          ParametersRequests& requests);

// Every stored value from the xorshift of `seed`; those with ids are sent.
// One undo entry. Refused while the plug-in takes no changes.
void randomize_params(DawApp& app, std::size_t track, std::uint64_t seed);

}  // namespace velmora
