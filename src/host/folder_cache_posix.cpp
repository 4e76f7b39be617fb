#include "host/folder_cache_posix.h"

#include <utility>

namespace nodalyx {

FolderRef FolderCache::start(std::string_view base) const {
    auto kept = starts_.find(base);
    return kept == starts_.end() ? nullptr : kept->second;
}

void FolderCache::keepStart(std::string_view base, FolderRef folder) {
    starts_.insert_or_assign(std::string(base), std::move(folder));
}

FolderRef FolderCache::folder(std::string_view base, std::string_view way, bool matchCase) const {
    auto kept = folders_.find(Way(base, way, matchCase));
    return kept == folders_.end() ? nullptr : kept->second;
}

void FolderCache::keep(std::string_view base, std::string_view way, bool matchCase,
                       FolderRef folder) {
    folders_.insert_or_assign(Way(base, way, matchCase), std::move(folder));
}

const Listing* FolderCache::listing(const struct stat& st) const {
    auto kept = listings_.find({st.st_dev, st.st_ino});
    if (kept == listings_.end()) return nullptr;
    const struct timespec& then = kept->second.changed;
    if (then.tv_sec != st.st_mtim.tv_sec || then.tv_nsec != st.st_mtim.tv_nsec) return nullptr;
    return &kept->second;
}

const Listing& FolderCache::keepListing(const struct stat& st, Listing listing) {
    listing.changed = st.st_mtim;
    return listings_[{st.st_dev, st.st_ino}] = std::move(listing);
}

void FolderCache::forget() {
    starts_.clear();
    folders_.clear();
    listings_.clear();
}

}  // namespace nodalyx
