/*
 * Decides whether a look at a watched file reads its content and whether two looks differ, from
 * clamped times, stamps and content digests.
 */
#include "host/file_look.h"

#include <limits>

namespace nodalyx {

namespace {

/// Modified within the window before `at`, or after it (a file server whose clock is ahead).
bool recent(const FileStamp& stamp, Nanoseconds at) {
    return stamp.exists && stamp.modified >= at - sameStampWindow;
}

}  // namespace

Nanoseconds nanosecondsOf(std::int64_t count, std::int64_t unit, std::int64_t extra) {
    constexpr Nanoseconds most = std::numeric_limits<Nanoseconds>::max();
    constexpr Nanoseconds least = std::numeric_limits<Nanoseconds>::min();
    // The second held back leaves room for an `extra` below one second. With a unit of
    // 1'000'000'000 the limit is 9'223'372'035, so a count one higher gives `most`.
    if (count > 0 && count > (most - 1'000'000'000) / unit) return most;
    if (count < 0 && count < (least + 1'000'000'000) / unit) return least;
    return count * unit + extra;
}

bool readsContent(const FileLook& last, const FileStamp& now, Nanoseconds at, bool stampsLate) {
    if (!now.exists || now.size > largestReadFile) return false;
    if (stampsLate && now.size <= smallFileBytes) return true;
    // The last look counts too: a file modified at 10 s and seen at 11 s is read again at 15 s,
    // since a later write may have kept its stamp.
    return recent(now, at) || recent(last.stamp, last.lookedAt);
}

bool changedBetween(const FileLook& last, const FileLook& now) {
    if (last.stamp.exists != now.stamp.exists) return true;
    if (last.digest && now.digest) return *last.digest != *now.digest;
    return !(last.stamp == now.stamp);
}

void ContentDigest::add(std::span<const unsigned char> bytes) {
    for (unsigned char byte : bytes)
        value_ = (value_ ^ byte) * 0x100000001B3ULL;
}

}  // namespace nodalyx
