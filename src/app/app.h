// The game application: options, platform choice, the start scene and the frame loop.
#pragma once

#include "app/options.h"

namespace quarro {

// Runs the game with the given command line; returns the process exit code.
int runApp(int argc, char** argv);

class App {
public:
    explicit App(Options options) : options_(std::move(options)) {}
    int run();

private:
    Options options_;
};

} // namespace quarro
