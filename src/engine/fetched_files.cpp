// The index of the files fetched later, their fetches, and the browser's transport for them.
#include "engine/fetched_files.h"

#include <fstream>
#include <sstream>
#include <system_error>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

namespace fs = std::filesystem;

namespace quarro {

namespace {

#ifdef __EMSCRIPTEN__
// emscripten_async_wget2 writes the answer into the virtual file system and calls back on the page's
// own loop, so the game goes on drawing while a clip comes in.
class PageTransport : public FetchedFiles::Transport {
  public:
    void start(const std::string& url, const fs::path& file, std::function<void(std::string)> done) override {
        std::error_code ec;
        fs::create_directories(file.parent_path(), ec);
        auto* call = new Call{url, std::move(done)};
        emscripten_async_wget2(url.c_str(), file.c_str(), "GET", "", call, &PageTransport::arrived,
                               &PageTransport::failed, nullptr);
    }

  private:
    struct Call {
        std::string url;
        std::function<void(std::string)> done;
    };
    static void arrived(unsigned, void* arg, const char*) {
        auto* call = static_cast<Call*>(arg);
        call->done("");
        delete call;
    }
    static void failed(unsigned, void* arg, int status) {
        auto* call = static_cast<Call*>(arg);
        call->done(status > 0 ? "the server answered " + std::to_string(status) : "the network failed");
        delete call;
    }
};
#endif

} // namespace

FetchedFiles::FetchedFiles(fs::path root) : root_(std::move(root)) {
#ifdef __EMSCRIPTEN__
    transport_ = std::make_unique<PageTransport>();
#endif
    const fs::path index = root_ / indexName;
    std::error_code ec;
    if (!fs::is_regular_file(index, ec)) return;
    std::ifstream in(index);
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        if (line.empty() || line.front() == '#') continue;
        std::istringstream fields(line);
        std::string path, url, extra;
        fields >> path >> url;
        if (path.empty() || url.empty() || (fields >> extra) || path.front() == '/' ||
            path.find("..") != std::string::npos) {
            problems_.push_back(index.string() + ": line " + std::to_string(number) +
                                ": expected \"<path in the store> <address>\", got \"" + line + "\"");
            continue;
        }
        urls_[path] = url;
    }
}

std::optional<std::string> FetchedFiles::urlOf(const std::string& path) const {
    auto it = urls_.find(path);
    if (it == urls_.end()) return std::nullopt;
    return it->second;
}

FetchedFiles::State FetchedFiles::request(const std::string& path, std::string* error) {
    auto known = fetches_->find(path);
    if (known == fetches_->end()) {
        const std::optional<std::string> url = urlOf(path);
        Fetch fetch;
        if (!url) {
            fetch = {State::Failed, path + " is not fetched later (" + (root_ / indexName).string() + ")"};
        } else if (!transport_) {
            fetch = {State::Failed, "cannot fetch " + *url + ": this build fetches nothing"};
        }
        known = fetches_->emplace(path, fetch).first;
        if (fetch.state == State::Fetching) {
            std::weak_ptr<std::map<std::string, Fetch>> fetches = fetches_;
            transport_->start(*url, root_ / path, [fetches, path, address = *url](std::string failure) {
                auto all = fetches.lock();
                if (!all) return;
                Fetch& f = (*all)[path];
                f.state = failure.empty() ? State::Arrived : State::Failed;
                f.error = failure.empty() ? "" : "cannot fetch " + address + ": " + failure;
            });
        }
    }
    if (error) *error = known->second.error;
    return known->second.state;
}

} // namespace quarro
