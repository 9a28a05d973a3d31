// The data folder's lock file and its advisory lock.
#include "app/data_folder_lock.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <unistd.h>

namespace quarro {

// Takes an exclusive flock on a file in the data folder and ties it to this object through the
// open descriptor, which the destructor closes to give the lock up.
DataFolderLock::~DataFolderLock() {
    if (fd_ >= 0) ::close(fd_);
}

DataFolderLock::Result DataFolderLock::take(const std::string& dataDir, std::string& error) {
    const std::string path = (std::filesystem::path(dataDir) / fileName).string();
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        error = "cannot open " + path + ": " + std::strerror(errno);
        return Result::Failed;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // Kept before close, which can overwrite errno.
        const int why = errno;
        ::close(fd);
        if (why == EWOULDBLOCK) {
            error = "another Quarro is running on the data folder " + dataDir + "; close it first";
            return Result::HeldByAnother;
        }
        error = "cannot lock " + path + ": " + std::strerror(why);
        return Result::Failed;
    }
    // The descriptor stays open because closing it would release the lock.
    fd_ = fd;
    return Result::Taken;
}

} // namespace quarro
