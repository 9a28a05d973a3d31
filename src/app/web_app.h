// The game in a browser page: the browser's animation frames drive the app, and the data folder
// lives in the browser's persistent storage.
#pragma once

#include <memory>

namespace quarro {

class App;

// Where settings and progress are kept in the page (mounted on the browser's storage before the
// game starts).
inline constexpr const char* browserDataDir = "/data";

// Starts the app and hands its frames to the browser; returns at once, the game goes on.
int runInBrowser(std::unique_ptr<App> app);

} // namespace quarro
