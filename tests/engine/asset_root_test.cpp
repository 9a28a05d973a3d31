// Where a program finds the shipped assets: $QUARRO_ASSETS, beside the executable, <prefix>/share/quarro.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/resources.h"
#include "../support/scratch.h"

namespace {

namespace fs = std::filesystem;
using quarro::Resources;

// A folder that counts as assets: it holds Levels/.
void makeAssets(const fs::path& root) { fs::create_directories(root / "Levels"); }

struct Case {
    const char* name;
    std::vector<const char*> assetFolders; // under the scratch folder: "prefix/bin/assets", "prefix/share/quarro"
    const char* variable;                  // $QUARRO_ASSETS (nullptr: unset)
    bool fromBuildTree;                    // the program runs from its build folder
    bool knownExecutable;
    const char* expected;                  // under the scratch folder
};

TEST(AssetRoot, FirstFoundWins) {
    const std::vector<Case> cases = {
        {"the variable before everything", {"prefix/bin/assets", "prefix/share/quarro"}, "elsewhere", true, true,
         "elsewhere"},
        {"the variable even when it holds nothing", {"prefix/share/quarro"}, "missing", false, true, "missing"},
        {"an empty variable counts as unset", {"prefix/share/quarro"}, "", false, true, "prefix/share/quarro"},
        {"beside the executable before the prefix", {"prefix/bin/assets", "prefix/share/quarro"}, nullptr, false,
         true, "prefix/bin/assets"},
        {"the prefix's share folder", {"prefix/share/quarro"}, nullptr, false, true, "prefix/share/quarro"},
        {"an installed copy before the source tree", {"prefix/share/quarro", "source/assets"}, nullptr, true, true,
         "prefix/share/quarro"},
        {"a build folder falls back to the source tree", {"source/assets"}, nullptr, true, true, "source/assets"},
        {"an assets folder without levels is passed over", {"source/assets"}, nullptr, true, true, "source/assets"},
        {"outside the build folder the source tree is never read", {"source/assets"}, nullptr, false, true,
         "prefix/share/quarro"},
        {"no executable known: the build's folder", {"source/assets"}, nullptr, true, false, "source/assets"},
    };
    for (const Case& c : cases) {
        quarro::testing::ScratchFolder scratch;
        const fs::path root = scratch.path();
        for (const char* folder : c.assetFolders) makeAssets(root / folder);
        // A folder named assets that is no asset folder: it must not stop the search.
        fs::create_directories(root / "prefix" / "bin");
        if (std::string(c.name).find("without levels") != std::string::npos)
            fs::create_directories(root / "prefix" / "bin" / "assets" / "Fonts");
        const std::string variable = c.variable ? (c.variable[0] ? (root / c.variable).string() : "") : "";
        const fs::path exe = c.knownExecutable ? root / "prefix" / "bin" / "quarro" : fs::path();
        const fs::path buildTree = c.fromBuildTree ? root / "source" / "assets" : fs::path();
        const fs::path found = Resources::findRoot(c.variable ? variable.c_str() : nullptr, exe, buildTree);
        EXPECT_EQ(found, root / c.expected) << c.name;
    }
}

// This test program runs from its build folder with the variable unset, so it reads the source tree's assets.
TEST(AssetRoot, ATestProgramReadsTheSourceAssets) {
    if (const char* set = std::getenv(Resources::assetsVariable); set && *set) GTEST_SKIP() << "QUARRO_ASSETS is set";
    EXPECT_EQ(fs::weakly_canonical(Resources::defaultRoot()), fs::weakly_canonical(QUARRO_ASSETS_DIR));
}

} // namespace
