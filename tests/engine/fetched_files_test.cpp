// The list of files fetched later: its lines read, bad lines named with their file and number, and a
// clip of the list found by the store before it has arrived.
#include "../support/scratch.h"

#include "engine/fetched_files.h"
#include "engine/resources.h"

#include <gtest/gtest.h>

#include <fstream>

namespace quarro {
namespace {

TEST(FetchedFiles, TheListNamesAddressesAndItsBadLines) {
    testing::ScratchFolder store;
    std::ofstream(store.path() / FetchedFiles::indexName) << "# clips\n"
                                                            << "\n"
                                                            << "Videos/6.ogv clips/Videos/6.ogv\n"
                                                            << "Videos/7.ogv\n"
                                                            << "Videos/8.ogv a b\n"
                                                            << "../secret x\n";
    FetchedFiles files(store.path());
    EXPECT_EQ(files.urlOf("Videos/6.ogv"), "clips/Videos/6.ogv");
    for (const char* absent : {"Videos/7.ogv", "Videos/8.ogv", "../secret", "Videos/9.ogv"})
        EXPECT_FALSE(files.urlOf(absent)) << absent;
    const std::string index = (store.path() / FetchedFiles::indexName).string();
    ASSERT_EQ(files.problems().size(), 3u);
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(files.problems()[i].rfind(index + ": line " + std::to_string(i + 4) + ": expected", 0), 0u)
            << files.problems()[i];

    // Without a transport (the desktop) a fetch fails at once, saying why.
    std::string error;
    EXPECT_EQ(files.request("Videos/6.ogv", &error), FetchedFiles::State::Failed);
    EXPECT_EQ(error, "cannot fetch clips/Videos/6.ogv: this build fetches nothing");
    EXPECT_EQ(files.request("Videos/9.ogv", &error), FetchedFiles::State::Failed);
    EXPECT_NE(error.find("Videos/9.ogv is not fetched later"), std::string::npos) << error;
}

TEST(FetchedFiles, TheStoreOffersAListedClipAsFetchedLaterAndAnArrivedOneAsItsFile) {
    testing::ScratchFolder store;
    std::ofstream(store.path() / FetchedFiles::indexName) << "Videos/6.ogv clips/Videos/6.ogv\n";
    Resources resources(store.path());
    std::optional<VideoClip> clip = resources.loadVideo("Videos/6");
    ASSERT_TRUE(clip);
    EXPECT_TRUE(clip->fetchedLater);
    EXPECT_EQ(clip->file, (store.path() / "Videos" / "6.ogv").string());
    EXPECT_FALSE(resources.loadVideo("Videos/7"));

    std::filesystem::create_directories(store.path() / "Videos");
    std::ofstream(store.path() / "Videos" / "6.ogv") << "clip";
    clip = resources.loadVideo("Videos/6");
    ASSERT_TRUE(clip);
    EXPECT_FALSE(clip->fetchedLater);
}

} // namespace
} // namespace quarro
