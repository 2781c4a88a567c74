/*
 * Finds the clips a cut would meet and links each track's clips into a launch sequence. The search
 * uses the splitting code's own span test, so both agree on which clips can be cut. The linking
 * sorts indices rather than clips, walks neighbouring pairs and writes into the project's launch
 * settings by clip id.
 */
#include "app/model/follow_chain.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <set>

#include "app/model/clip_split.h"

namespace velmora {

std::vector<std::pair<std::size_t, std::uint64_t>> clips_spanning_beat(const std::vector<Track>& tracks,
                                                                       std::size_t track_a, std::size_t track_b,
                                                                       float beat) {
    std::vector<std::pair<std::size_t, std::uint64_t>> found;
    const std::size_t last = std::max(track_a, track_b);
    for (std::size_t t = std::min(track_a, track_b); t <= last && t < tracks.size(); ++t) {
        for (const Clip& clip : tracks[t].clips) {
            if (cut_fits_span(clip_cut_span(clip), beat)) found.emplace_back(t, clip.id);
        }
    }
    return found;
}

bool link_follow_chain(ProjectState& project, std::span<const std::size_t> tracks) {
    const std::set<std::size_t> listed(tracks.begin(), tracks.end());
    auto& stored = project.performance_clip_settings;
    // Compared at the end, so a newly created entry counts as a change too.
    const auto before = stored;
    for (const std::size_t t : listed) {
        // The set is sorted, so every later index is out of range as well.
        if (t >= project.tracks.size()) break;
        const std::vector<Clip>& clips = project.tracks[t].clips;
        if (clips.empty()) continue;
        // Starts that do not compare keep their list order.
        std::vector<std::size_t> order(clips.size());
        std::iota(order.begin(), order.end(), std::size_t{0});
        std::stable_sort(order.begin(), order.end(),
                         [&](std::size_t a, std::size_t b) { return clips[a].start_beats < clips[b].start_beats; });
        for (std::size_t k = 0; k + 1 < order.size(); ++k) {
            const Clip& a = clips[order[k]];
            const Clip& b = clips[order[k + 1]];
            // A clip at 0 of length 4 reaches one at 4.04 but not one at 4.1; an overlap is
            // measured the same way.
            const bool adjacent = std::fabs(a.start_beats + a.length_beats - b.start_beats) <= kFollowAdjacencyBeats;
            PerformanceClipSettings& settings = stored[a.id];
            settings.auto_follow = adjacent;
            settings.next_clip_id = adjacent ? std::optional(b.id) : std::nullopt;
        }
        // Indexing creates the entry if a lone or last clip has none.
        stored[clips[order.back()].id].next_clip_id.reset();
    }
    return stored != before;
}

}  // namespace velmora
