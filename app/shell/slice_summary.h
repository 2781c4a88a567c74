#pragma once
// What an automatic slicing of the arrangement for the clip launcher did, and
// the status text that reports it.

#include <cstddef>
#include <string>

namespace velmora {

struct SliceSummary {
    std::size_t sections_built = 0;
    std::size_t slices_created = 0;
    std::size_t clips_configured = 0;
    std::size_t loop_pads_enabled = 0;

    bool operator==(const SliceSummary&) const = default;
};

inline SliceSummary slice_summary_default() { return {}; }

// "Smart performance layout built {} section(s), created {} slice(s),
// configured {} clip(s), and enabled {} loop pad(s)".
std::string format_slice_summary(const SliceSummary& summary);

// Whether the slicing changed the project: it cut a clip or configured one.
// Sections found and loop pads alone change nothing.
bool slice_summary_changed_any(const SliceSummary& summary);

}  // namespace velmora
