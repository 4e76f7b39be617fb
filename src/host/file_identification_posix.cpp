#include <fcntl.h>
#include <sys/stat.h>

#include <string>

#include "host/file_descriptor_posix.h"
#include "host/file_identification.h"

namespace nodalyx {

namespace {

std::optional<FileIdentity> identityOf(const FileDescriptor& fd) {
    struct stat st {};
    if (fd.get() < 0 || ::fstat(fd.get(), &st) != 0) return std::nullopt;
    return FileIdentity{static_cast<std::uint64_t>(st.st_dev),
                        static_cast<std::uint64_t>(st.st_ino)};
}

/// The folder is opened as the path names it, links on the way followed as any open of the
/// path follows them; the last name is looked up in that folder's descriptor and a link there
/// is taken for itself.
class PosixFileIdentifier : public FileIdentifier {
public:
    HostPlace placeOf(std::string_view hostPath) override {
        std::string path(hostPath);
        std::size_t cut = path.find_last_of('/');
        std::string folder = cut == std::string::npos ? "." : cut == 0 ? "/" : path.substr(0, cut);
        HostPlace place;
        place.name = cut == std::string::npos ? path : path.substr(cut + 1);
        if (place.name.empty() || place.name == "." || place.name == "..") {
            place.file =
                identityOf(FileDescriptor(::open(path.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC)));
            return place;
        }
        FileDescriptor folderFd(::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
        if (folderFd.get() < 0) return place;
        place.folder = identityOf(folderFd);
        place.file = identityOf(FileDescriptor(
            ::openat(folderFd.get(), place.name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC)));
        return place;
    }
};

}  // namespace

std::unique_ptr<FileIdentifier> makeHostFileIdentifier() {
    return std::make_unique<PosixFileIdentifier>();
}

}  // namespace nodalyx
