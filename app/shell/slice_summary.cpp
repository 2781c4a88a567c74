/*
 * Formats the counts of a slicing run as a status sentence and tells from the same counts whether
 * the project changed.
 */
#include "app/shell/slice_summary.h"

namespace velmora {

std::string format_slice_summary(const SliceSummary& summary) {
    return "Smart performance layout built " + std::to_string(summary.sections_built) + " section(s), created " +
           std::to_string(summary.slices_created) + " slice(s), configured " +
           std::to_string(summary.clips_configured) + " clip(s), and enabled " +
           std::to_string(summary.loop_pads_enabled) + " loop pad(s)";
}

// Two sections and four loop pads with no slice or configured clip give false.
bool slice_summary_changed_any(const SliceSummary& summary) {
    return summary.slices_created != 0 || summary.clips_configured != 0;
}

}  // namespace velmora
