/*
 * Manages the link ids that tie copies together and the numbered names that tell clips apart. No
 * counter is stored: new ids and free names are found by scanning the current clips each time.
 * Making a clip unique combines both, giving it a free name and then clearing its link.
 */
#include "app/model/clip_links.h"

#include <algorithm>
#include <limits>

#include "app/core/text.h"

namespace velmora {

namespace {

// The pointer goes straight into the track's list, so it holds only until clips are added to or
// removed from that list.
Clip* clip_in_track(std::vector<Track>& tracks, std::size_t track, std::uint64_t clip_id) {
    if (track >= tracks.size()) return nullptr;
    for (Clip& clip : tracks[track].clips) {
        if (clip.id == clip_id) return &clip;
    }
    return nullptr;
}

bool name_taken(const Track& track, const std::string& name, std::uint64_t ignored_id) {
    return std::any_of(track.clips.begin(), track.clips.end(),
                       [&](const Clip& clip) { return clip.id != ignored_id && clip.name == name; });
}

}  // namespace

std::uint64_t next_link_id_of(const std::vector<Track>& tracks) {
    std::uint64_t largest = 0;
    for (const Track& track : tracks) {
        for (const Clip& clip : track.clips) {
            if (clip.link_id) largest = std::max(largest, *clip.link_id);
        }
    }
    return largest == std::numeric_limits<std::uint64_t>::max() ? largest : largest + 1;
}

std::uint64_t link_id_for_copy_in(std::vector<Track>& tracks, std::size_t track, std::uint64_t clip_id) {
    Clip* clip = clip_in_track(tracks, track, clip_id);
    if (clip && clip->link_id) return *clip->link_id;
    // The scan covers all tracks, not just this one, because linked copies may lie on different
    // tracks. Storing the id in the clip reserves it for the next scan.
    const std::uint64_t link = next_link_id_of(tracks);
    if (clip) clip->link_id = link;
    return link;
}

std::string unique_clip_name_in(const std::vector<Track>& tracks, std::size_t track, std::string_view base,
                                std::uint64_t ignored_id) {
    std::string stem(trim_white(base));
    if (stem.empty()) stem = "Clip";
    // The loop ends because a track has finitely many clips and each round tries a new number.
    // Counting starts at 2, leaving the bare name to the original.
    for (std::uint64_t n = 2;; ++n) {
        // A number already in the base is kept, so the base "Bass 2" gives "Bass 2 2".
        std::string candidate = stem + " " + std::to_string(n);
        if (track >= tracks.size() || !name_taken(tracks[track], candidate, ignored_id)) return candidate;
    }
}

bool make_clip_unique_in(std::vector<Track>& tracks, std::size_t track, std::uint64_t clip_id) {
    Clip* clip = clip_in_track(tracks, track, clip_id);
    if (!clip || !clip->link_id) return false;
    // The clip's own id is ignored, so it may keep a name it already carries if that candidate
    // comes up.
    clip->name = unique_clip_name_in(tracks, track, clip->name, clip_id);
    clip->link_id.reset();
    return true;
}

}  // namespace velmora
