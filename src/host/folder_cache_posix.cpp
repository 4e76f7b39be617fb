/*
 * Keeps the folders and listings of a run in maps, so that asking for one again needs no system
 * call. Folders are found by start, then by match mode, then by way; listings by device and inode.
 * Lookups give null on a miss, and the keep methods overwrite an older entry.
 */
#include "host/folder_cache_posix.h"

#include <algorithm>

#include "base/ascii.h"

namespace nodalyx {

Listing::Listing(std::vector<std::string> names) {
    byUpper_.reserve(names.size());
    for (std::string& name : names)
        byUpper_.emplace_back(asciiUpperCase(name), std::move(name));
    // By the upper-case spelling, then by the name: the first name of a spelling is the match.
    std::sort(byUpper_.begin(), byUpper_.end());
}

const std::string* Listing::matching(std::string_view upper) const {
    // The search lands on the first pair of a spelling: with "who.cfg" and "WHO.CFG" both present,
    // "WHO.CFG" sorts first and is returned. `upper` must already be in upper case, and the
    // pointer lives no longer than the listing.
    auto entry = std::lower_bound(byUpper_.begin(), byUpper_.end(), upper,
                                  [](const auto& a, std::string_view b) { return a.first < b; });
    if (entry == byUpper_.end() || entry->first != upper) return nullptr;
    return &entry->second;
}

FolderRef FolderCache::start(std::string_view base) const {
    auto kept = starts_.find(base);
    return kept == starts_.end() ? nullptr : kept->second;
}

void FolderCache::keepStart(std::string_view base, FolderRef folder) {
    starts_.insert_or_assign(std::string(base), std::move(folder));
}

FolderRef FolderCache::folder(std::string_view base, std::string_view way, bool matchCase) const {
    auto ways = folders_.find(base);
    if (ways == folders_.end()) return nullptr;
    const ByName& byName = matchCase ? ways->second.matched : ways->second.exact;
    auto kept = byName.find(way);
    return kept == byName.end() ? nullptr : kept->second;
}

void FolderCache::keep(std::string_view base, std::string_view way, bool matchCase,
                       FolderRef folder) {
    auto ways = folders_.find(base);
    if (ways == folders_.end()) ways = folders_.emplace(std::string(base), Ways()).first;
    // The two modes stay apart, so a folder reached by ignoring case never answers an exact
    // lookup.
    ByName& byName = matchCase ? ways->second.matched : ways->second.exact;
    byName.insert_or_assign(std::string(way), std::move(folder));
}

const Listing* FolderCache::listing(const struct stat& st) const {
    auto kept = listings_.find({st.st_dev, st.st_ino});
    if (kept == listings_.end()) return nullptr;
    const struct timespec& then = kept->second.changed;
    // Compared for equality, not order: a modification time set back also makes the listing stale.
    // The stale entry stays until keepListing replaces it.
    if (then.tv_sec != st.st_mtim.tv_sec || then.tv_nsec != st.st_mtim.tv_nsec) return nullptr;
    return &kept->second;
}

const Listing& FolderCache::keepListing(const struct stat& st, Listing listing) {
    listing.changed = st.st_mtim;
    // The reference outlasts later insertions, since map nodes do not move, but listing the same
    // folder again overwrites what it refers to.
    return listings_.insert_or_assign({st.st_dev, st.st_ino}, std::move(listing)).first->second;
}

void FolderCache::forget() {
    starts_.clear();
    folders_.clear();
    listings_.clear();
}

}  // namespace nodalyx
