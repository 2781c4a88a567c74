/*
 * Exercises a cache of shared decoded audio keyed by path: what counts toward its limits, which
 * entry goes first when one is exceeded, and what happens to audio still in use after it leaves.
 * The constructor takes the byte limit first and the entry limit second, and 0 switches a limit
 * off. Inserting and reading both make an entry the newest, so a lookup in the middle of a test
 * changes what the next insert evicts. Most tests therefore set up an order, insert one entry too
 * many and only then look at what is left.
 */
#include "app/media/audio_cache.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "support/parked_handles.h"

namespace velmora {
namespace {

// The size should be a multiple of four, since the division drops any remainder: 4 gives one
// sample, 40 gives ten.
SharedAudio audio_of_bytes(std::size_t bytes) {
    auto audio = std::make_shared<DecodedAudio>();
    audio->samples.assign(bytes / sizeof(float), 0.25f);
    return audio;
}

// Which of the given paths the cache still holds, probing with get (which
// also reorders, so only use it at the end of a test).
std::vector<std::string> held(AudioCache& cache, std::initializer_list<const char*> paths) {
    // The result follows the order of the probes, not the cache's own order, so it tells which
    // paths survived but not which is oldest.
    std::vector<std::string> found;
    for (const char* path : paths) {
        if (cache.get(path)) found.emplace_back(path);
    }
    return found;
}

using Paths = std::vector<std::string>;

TEST(AudioCacheTest, DecodedAudioBytesAreFourPerSample) {
    DecodedAudio audio;
    EXPECT_EQ(decoded_audio_bytes(audio), 0u);
    // 25 samples of 4 bytes each make 100; only the samples are counted, not the struct around
    // them.
    audio.samples.resize(25);
    EXPECT_EQ(decoded_audio_bytes(audio), 100u);
}

TEST(AudioCacheTest, EntryLimitEvictsTheLeastRecentlyUsed) {
    AudioCache cache(0, 2);
    cache.insert("a", audio_of_bytes(4));
    cache.insert("b", audio_of_bytes(4));
    cache.insert("c", audio_of_bytes(4));
    EXPECT_EQ(cache.entry_count(), 2u);
    EXPECT_EQ(cache.bytes_used(), 8u);
    // "a" was inserted first and never read, so the third insert pushes it out.
    EXPECT_EQ(held(cache, {"a", "b", "c"}), (Paths{"b", "c"}));
}

TEST(AudioCacheTest, ReadingAnEntryProtectsItFromEviction) {
    AudioCache cache(0, 2);
    cache.insert("a", audio_of_bytes(4));
    cache.insert("b", audio_of_bytes(4));
    // This read is the point of the test: it moves "a" behind "b", and the next insert then evicts
    // "b".
    ASSERT_NE(cache.get("a"), nullptr);
    cache.insert("c", audio_of_bytes(4));
    EXPECT_EQ(held(cache, {"a", "b", "c"}), (Paths{"a", "c"}));
}

TEST(AudioCacheTest, GetReturnsTheStoredAudio) {
    AudioCache cache;
    auto audio = audio_of_bytes(8);
    cache.insert("clip.wav", audio);
    EXPECT_EQ(cache.get("clip.wav"), audio);
    // The view covers just the first 8 characters, "clip.wav", with no terminator after them, so
    // the lookup must respect the view's length.
    EXPECT_EQ(cache.get(std::string_view("clip.wav.extra").substr(0, 8)), audio);
}

TEST(AudioCacheTest, GetOfAMissingPathLeavesTheOrderAlone) {
    AudioCache cache(0, 2);
    cache.insert("a", audio_of_bytes(4));
    cache.insert("b", audio_of_bytes(4));
    // A miss must neither add an entry nor touch the order, so "a" is still the one evicted next.
    EXPECT_EQ(cache.get("missing"), nullptr);
    cache.insert("c", audio_of_bytes(4));
    EXPECT_EQ(held(cache, {"a", "b", "c"}), (Paths{"b", "c"}));
}

TEST(AudioCacheTest, ReinsertingAPathReplacesItsAudioAndBytesAndMakesItNewest) {
    AudioCache cache(0, 2);
    cache.insert("a", audio_of_bytes(40));
    cache.insert("b", audio_of_bytes(4));
    auto newer = audio_of_bytes(8);
    cache.insert("a", newer);
    EXPECT_EQ(cache.entry_count(), 2u);
    // The old 40 bytes are taken off before the new 8 are counted: 8 + 4 = 12, not 52.
    EXPECT_EQ(cache.bytes_used(), 12u);

    // "a" moved behind "b", so "b" is now the oldest.
    cache.insert("c", audio_of_bytes(4));
    // Still 12, because the 4 bytes of "c" take the place of the 4 bytes of "b".
    EXPECT_EQ(cache.bytes_used(), 12u);
    EXPECT_EQ(cache.get("a"), newer);
    EXPECT_EQ(cache.get("b"), nullptr);
}

TEST(AudioCacheTest, ReplacedAudioStaysAliveForItsHolders) {
    AudioCache cache;
    cache.insert("a", audio_of_bytes(4));
    // This handle shares ownership, so replacing the entry and clearing the cache can't free the
    // audio under it.
    SharedAudio playing = cache.get("a");
    cache.insert("a", audio_of_bytes(8));
    cache.clear();
    ASSERT_NE(playing, nullptr);
    // One sample is the old 4-byte audio; the replacement would have two.
    EXPECT_EQ(playing->samples.size(), 1u);
}

TEST(AudioCacheTest, ByteBudgetEvictsOldestUntilWithinIt) {
    AudioCache cache(100, 0);
    cache.insert("a", audio_of_bytes(40));
    cache.insert("b", audio_of_bytes(40));
    cache.insert("c", audio_of_bytes(40));
    // The third insert would bring the total to 120, over the budget of 100, and dropping "a"
    // brings it back to 80.
    EXPECT_EQ(cache.bytes_used(), 80u);
    EXPECT_EQ(held(cache, {"a", "b", "c"}), (Paths{"b", "c"}));
}

TEST(AudioCacheTest, AnEntryLargerThanTheBudgetIsLeftOutAndEvictsNothing) {
    AudioCache cache(100, 0);
    cache.insert("a", audio_of_bytes(40));
    cache.insert("b", audio_of_bytes(40));
    // 200 bytes could not fit even in an empty cache, so making room would only throw away good
    // entries.
    cache.insert("huge", audio_of_bytes(200));
    EXPECT_EQ(cache.get("huge"), nullptr);
    EXPECT_EQ(cache.bytes_used(), 80u);
    EXPECT_EQ(held(cache, {"a", "b"}), (Paths{"a", "b"}));

    // A path whose new audio is too large loses its stale entry.
    cache.insert("a", audio_of_bytes(400));
    // The old 40 bytes of "a" are gone and its new 400 were not taken in, which leaves only "b".
    // Keeping the old audio would mean serving outdated sound for that path.
    EXPECT_EQ(cache.bytes_used(), 40u);
    EXPECT_EQ(held(cache, {"a", "b"}), (Paths{"b"}));
}

TEST(AudioCacheTest, ZeroLimitsNeverEvict) {
    AudioCache cache(0, 0);
    // 300 entries is more than the app's own limit of 256, so a default limit applied in place of
    // 0 would show.
    for (int i = 0; i < 300; ++i) cache.insert("clip" + std::to_string(i), audio_of_bytes(1024));
    EXPECT_EQ(cache.entry_count(), 300u);
    EXPECT_EQ(cache.bytes_used(), 300u * 1024u);
}

TEST(AudioCacheTest, RemoveDropsTheEntryAndItsPlaceInTheOrder) {
    AudioCache cache(0, 2);
    cache.insert("a", audio_of_bytes(4));
    cache.insert("b", audio_of_bytes(8));
    cache.remove("a");
    EXPECT_EQ(cache.entry_count(), 1u);
    EXPECT_EQ(cache.bytes_used(), 8u);

    // With "a" gone from the order, "b" is the oldest and two more fit one in.
    cache.insert("c", audio_of_bytes(4));
    // One entry was left after the removal, so "c" fits without an eviction; "d" is the first to
    // go over the limit and pushes out "b".
    EXPECT_EQ(cache.entry_count(), 2u);
    cache.insert("d", audio_of_bytes(4));
    EXPECT_EQ(held(cache, {"a", "b", "c", "d"}), (Paths{"c", "d"}));
}

TEST(AudioCacheTest, RemoveOfAPathNotCachedChangesNothing) {
    AudioCache cache(0, 2);
    cache.insert("a", audio_of_bytes(4));
    cache.insert("b", audio_of_bytes(4));
    cache.remove("missing");
    EXPECT_EQ(cache.entry_count(), 2u);
    EXPECT_EQ(cache.bytes_used(), 8u);
    // The extra insert shows that the order was left alone too, which the two totals above can't
    // tell.
    cache.insert("c", audio_of_bytes(4));
    EXPECT_EQ(held(cache, {"a", "b", "c"}), (Paths{"b", "c"}));
}

TEST(AudioCacheTest, ClearDropsEverything) {
    AudioCache cache(1000, 10);
    cache.insert("a", audio_of_bytes(4));
    cache.insert("b", audio_of_bytes(4));
    cache.clear();
    EXPECT_EQ(cache.entry_count(), 0u);
    EXPECT_EQ(cache.bytes_used(), 0u);
    EXPECT_EQ(cache.get("a"), nullptr);
    // Clearing empties the entries but keeps the limits, so the cache can be filled again as
    // before.
    EXPECT_EQ(cache.max_bytes(), 1000u);
    EXPECT_EQ(cache.max_entries(), 10u);
}

TEST(AudioCacheTest, NullAudioIsNotCached) {
    AudioCache cache;
    // Without an entry for null, a lookup that finds nothing always means the path has to be
    // decoded.
    cache.insert("a", nullptr);
    EXPECT_EQ(cache.entry_count(), 0u);
}

TEST(AudioCacheTest, FreeFunctionsWorkOnTheSameCache) {
    AudioCache cache = new_audio_cache(kAppCacheBytes, kAppCacheEntries);
    // 536870912 is 512 × 1024 × 1024. The numbers are written out so that a change to either
    // constant has to be made here as well.
    EXPECT_EQ(cache.max_bytes(), 536870912u);
    EXPECT_EQ(cache.max_entries(), 256u);
    cache_insert(cache, "a", audio_of_bytes(12));
    EXPECT_NE(cache_get(cache, "a"), nullptr);
    EXPECT_EQ(cache_bytes_used(cache), 12u);
    EXPECT_EQ(cache_entry_count(cache), 1u);
    cache_remove(cache, "a");
    EXPECT_EQ(cache_entry_count(cache), 0u);
    cache_insert(cache, "b", audio_of_bytes(4));
    cache_clear(cache);
    EXPECT_EQ(cache_bytes_used(cache), 0u);
}

// Audio that leaves the cache, in any of its four ways, while a block still
// plays it is not freed when the block lets go: it waits for the cache's
// owner to release it.
TEST(AudioCacheTest, AudioThatLeavesWhileABlockPlaysItWaitsForTheOwner) {
    // Each way is a lambda without captures, so it converts to a plain function pointer and gets
    // its cache as an argument.
    const struct {
        const char* way;
        void (*leave)(AudioCache&);
    } cases[] = {
        {"replaced", [](AudioCache& cache) { cache.insert("a", audio_of_bytes(8)); }},
        {"removed", [](AudioCache& cache) { cache.remove("a"); }},
        {"cleared", [](AudioCache& cache) { cache.clear(); }},
        {"evicted", [](AudioCache& cache) { cache.insert("b", audio_of_bytes(8)); }},
    };
    for (const auto& c : cases) {
        // The limit of one entry is what makes the "evicted" case work: inserting "b" leaves no
        // room for "a". Each case gets a new cache, so nothing waiting from one case carries over
        // to the next.
        AudioCache cache(0, 1);
        cache.insert("a", audio_of_bytes(8));
        // The handle is fetched while "a" is still cached and passed in as the one the block
        // plays; the two callbacks then let the helper decide when the audio leaves and when the
        // owner releases it.
        testing::expect_parked_until_released(
            cache.get("a"), [&] { c.leave(cache); }, [&] { cache.release_unused_audio(); }, c.way);
    }
}

}  // namespace
}  // namespace velmora
