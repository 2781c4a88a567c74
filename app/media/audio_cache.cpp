#include "app/media/audio_cache.h"

#include <limits>

namespace velmora {

namespace {

constexpr std::uint64_t kMaxBytes = std::numeric_limits<std::uint64_t>::max();

std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) { return b > kMaxBytes - a ? kMaxBytes : a + b; }
std::uint64_t saturating_sub(std::uint64_t a, std::uint64_t b) { return b > a ? 0 : a - b; }

}  // namespace

std::uint64_t decoded_audio_bytes(const DecodedAudio& audio) {
    const std::uint64_t samples = audio.samples.size();
    return samples > kMaxBytes / sizeof(float) ? kMaxBytes : samples * sizeof(float);
}

SharedAudio AudioCache::get(std::string_view path) {
    const auto found = entries_.find(path);
    if (found == entries_.end()) return nullptr;
    // Relinking the node moves it to the most recent end without allocating.
    order_.splice(order_.end(), order_, found->second);
    return found->second->audio;
}

void AudioCache::insert(std::string path, SharedAudio audio) {
    // A null handle is no audio; caching it would only hide a later decode.
    if (!audio) return;
    const std::uint64_t bytes = decoded_audio_bytes(*audio);
    // Audio larger than the whole budget could never stay: storing it would
    // only push out every other entry first, and every clip playing from
    // them would fall silent. It is left out; its clip alone stays silent.
    // An older entry for the path is stale either way.
    if (max_bytes_ != 0 && bytes > max_bytes_) {
        remove(path);
        retired_.retire(std::move(audio));
        return;
    }
    const auto found = entries_.find(path);
    if (found != entries_.end()) {
        const auto node = found->second;
        bytes_used_ = saturating_sub(bytes_used_, node->bytes);
        std::swap(node->audio, audio);
        retired_.retire(std::move(audio));
        node->bytes = bytes;
        order_.splice(order_.end(), order_, node);
    } else {
        order_.push_back(Entry{path, std::move(audio), bytes});
        entries_.emplace(std::move(path), std::prev(order_.end()));
    }
    bytes_used_ = saturating_add(bytes_used_, bytes);
    evict();
}

void AudioCache::remove(std::string_view path) {
    const auto found = entries_.find(path);
    if (found == entries_.end()) return;
    bytes_used_ = saturating_sub(bytes_used_, found->second->bytes);
    retired_.retire(std::move(found->second->audio));
    order_.erase(found->second);
    entries_.erase(found);
}

void AudioCache::clear() {
    for (Entry& entry : order_) retired_.retire(std::move(entry.audio));
    entries_.clear();
    order_.clear();
    bytes_used_ = 0;
}

void AudioCache::evict() {
    // The newest entry sits at the back, so it goes last (insert never
    // stores one that alone exceeds the byte budget).
    while (!order_.empty()) {
        const bool entries_ok = max_entries_ == 0 || entries_.size() <= max_entries_;
        const bool bytes_ok = max_bytes_ == 0 || bytes_used_ <= max_bytes_;
        if (entries_ok && bytes_ok) return;
        Entry& oldest = order_.front();
        bytes_used_ = saturating_sub(bytes_used_, oldest.bytes);
        retired_.retire(std::move(oldest.audio));
        entries_.erase(oldest.path);
        order_.pop_front();
    }
}

}  // namespace velmora
