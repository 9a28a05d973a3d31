// Files of the resource store that arrive after the start: the browser page leaves its intro clips out of
// its first download and fetches each one into the store's folder when a level first needs it.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quarro {

class FetchedFiles {
  public:
    // Brings the file at `url` to `file`, in the background; `done` runs later (never inside `start`) with
    // an empty error when the file is there, or the reason it is not.
    class Transport {
      public:
        virtual ~Transport() = default;
        virtual void start(const std::string& url, const std::filesystem::path& file,
                           std::function<void(std::string error)> done) = 0;
    };

    enum class State { Fetching, Arrived, Failed };

    // The file that lists what is fetched later, in the store's top folder. Each line is
    // "<path in the store> <address relative to the page>"; empty lines and lines starting with # are skipped.
    static constexpr const char* indexName = "fetched-later.txt";

    // Reads the index of `root` (no index: nothing is fetched later). The browser's own transport is used
    // in the browser; elsewhere there is none until a test sets one, and a fetch fails saying so.
    explicit FetchedFiles(std::filesystem::path root);
    void setTransport(std::unique_ptr<Transport> transport) { transport_ = std::move(transport); }

    // The address of a store path ("Videos/2.ogv") that is fetched later, or nothing.
    std::optional<std::string> urlOf(const std::string& path) const;
    // Starts the fetch of `path` on its first call; then says how it goes. `error` gets the reason of a
    // failure, naming the address.
    State request(const std::string& path, std::string* error = nullptr);
    // Lines of the index that could not be read, each naming the file, the line and why.
    const std::vector<std::string>& problems() const { return problems_; }

  private:
    struct Fetch {
        State state = State::Fetching;
        std::string error;
    };
    std::filesystem::path root_;
    std::map<std::string, std::string> urls_;
    std::vector<std::string> problems_;
    std::unique_ptr<Transport> transport_;
    // Shared with the transport's callbacks, which may outlive a fetch that nobody waits for any more.
    std::shared_ptr<std::map<std::string, Fetch>> fetches_ = std::make_shared<std::map<std::string, Fetch>>();
};

} // namespace quarro
