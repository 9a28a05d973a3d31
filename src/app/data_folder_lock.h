// One game per data folder: an advisory lock on a file in the folder, held for the life of the process.
#pragma once

#include <string>

namespace quarro {

// The kernel releases the lock when the process ends, also when it crashes or is killed, so a stale
// lock file never keeps the game out. Tools that only read the stores do not take it.
class DataFolderLock {
  public:
    static constexpr const char* fileName = "quarro.lock";

    DataFolderLock() = default;
    ~DataFolderLock();
    DataFolderLock(const DataFolderLock&) = delete;
    DataFolderLock& operator=(const DataFolderLock&) = delete;

    enum class Result { Taken, HeldByAnother, Failed };
    // Takes the lock on `<dataDir>/quarro.lock` without waiting; `error` says why when it is not taken,
    // naming the file. A lock file that is a symbolic link, a folder or anything but a plain file is
    // not taken (Failed).
    Result take(const std::string& dataDir, std::string& error);

  private:
    int fd_ = -1;
};

} // namespace quarro
