// The data folder's lock file and its advisory lock.
#include "app/data_folder_lock.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quarro {

// Takes an exclusive flock on a file in the data folder and ties it to this object through the
// open descriptor, which the destructor closes to give the lock up.
DataFolderLock::~DataFolderLock() {
    if (fd_ >= 0) ::close(fd_);
}

DataFolderLock::Result DataFolderLock::take(const std::string& dataDir, std::string& error) {
    const std::string path = (std::filesystem::path(dataDir) / fileName).string();
    // A symbolic link there is not followed: it could make the game create or lock a file anywhere.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0644);
    if (fd < 0) {
        const int why = errno;
        error = "cannot take the lock file " + path + ": " +
                (why == ELOOP ? std::string("it is a symbolic link") : std::string(std::strerror(why))) +
                "; remove it or choose another data folder";
        return Result::Failed;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        error = "cannot take the lock file " + path + ": it is not a plain file; remove it or choose another data folder";
        return Result::Failed;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int why = errno;
        ::close(fd);
        if (why == EWOULDBLOCK) {
            error = "another Quarro is running on the data folder " + dataDir + "; close it first";
            return Result::HeldByAnother;
        }
        error = "cannot lock the lock file " + path + ": " + std::strerror(why) + "; choose another data folder";
        return Result::Failed;
    }
    fd_ = fd;
    return Result::Taken;
}

} // namespace quarro
