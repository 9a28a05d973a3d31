// The command line: every option's good and bad values.
#include <gtest/gtest.h>

#include "app/options.h"

namespace quarro {
namespace {

TEST(Options, GoodCommandLines) {
    // The list starts at the first option, with no program name before it. Values here are
    // separate arguments; the joined form, as in --max-fps=0, is used further down.
    auto r = parseOptions({"--headless", "--data-dir", "/tmp/q", "--fixed-dt", "0.02", "--seed", "7", "--input-script",
                           "s.txt", "--quit-after", "2.5", "--size", "800x600", "--lang", "Turkish"});
    // An ASSERT, because fixedDt, seed and quitAfter are dereferenced below: after a failed parse
    // they could be unset, so the test has to end here.
    ASSERT_EQ(r.error, "");
    EXPECT_TRUE(r.options.headless);
    EXPECT_EQ(r.options.dataDir, "/tmp/q");
    // The option ends up as a float, and 0.02 has no exact binary form, so the comparison allows a
    // few units of rounding.
    EXPECT_FLOAT_EQ(*r.options.fixedDt, 0.02f);
    EXPECT_EQ(*r.options.seed, 7u);
    EXPECT_EQ(r.options.inputScript, "s.txt");
    EXPECT_DOUBLE_EQ(*r.options.quitAfter, 2.5);
    EXPECT_EQ(r.options.width, 800);
    EXPECT_EQ(r.options.height, 600);
    EXPECT_EQ(r.options.lang, "Turkish");

    auto paced = parseOptions({"--max-fps", "30", "--no-frame-cache"});
    ASSERT_EQ(paced.error, "");
    EXPECT_EQ(*paced.options.maxFps, 30);
    EXPECT_FALSE(paced.options.frameCache);
    EXPECT_TRUE(parseOptions({}).options.frameCache);
    // This asks whether maxFps is set at all, not whether it is nonzero. Unset and 0 mean
    // different things, so code that reads it must test for presence before using the number.
    EXPECT_FALSE(parseOptions({}).options.maxFps) << "without the option the display's rate applies";
    EXPECT_EQ(*parseOptions({"--max-fps=0"}).options.maxFps, 0) << "0 is uncapped";

    auto shot = parseOptions({"--screenshot=out.png"});
    ASSERT_EQ(shot.error, "");
    EXPECT_EQ(shot.options.screenshot, "out.png");
    EXPECT_EQ(*shot.options.frames, 1) << "a screenshot alone draws one frame";
}

TEST(Options, ServicesOptions) {
    const Options defaults = parseOptions({}).options;
    EXPECT_TRUE(defaults.ads);
    EXPECT_EQ(defaults.storeSheet, SheetAnswer::Ask);
    EXPECT_EQ(defaults.storeAccount, "");
    EXPECT_EQ(defaults.receiptKey, "");
    EXPECT_FALSE(defaults.recordLinks);

    // The key must name a file that exists, as the /no/such/key row below shows, so the test
    // borrows one from the assets directory. The macro has to expand to a string.
    const std::string key = std::string(QUARRO_ASSETS_DIR) + "/Store/receipt.key";
    // Both spellings are mixed in one command line: --links=record carries its value after the
    // equals sign, the others take the next argument.
    auto r = parseOptions({"--ads", "off", "--store-sheet", "confirm", "--store-account", "/tmp/ledger.sqlite3",
                           "--receipt-key", key, "--links=record"});
    ASSERT_EQ(r.error, "");
    EXPECT_FALSE(r.options.ads);
    EXPECT_EQ(r.options.storeSheet, SheetAnswer::Confirm);
    EXPECT_EQ(r.options.storeAccount, "/tmp/ledger.sqlite3");
    EXPECT_EQ(r.options.receiptKey, key);
    EXPECT_TRUE(r.options.recordLinks);
    EXPECT_EQ(parseOptions({"--store-sheet", "cancel"}).options.storeSheet, SheetAnswer::Cancel);
    EXPECT_TRUE(parseOptions({"--ads", "on"}).options.ads);

    const struct {
        std::vector<std::string> args;
        // A fragment to be found anywhere in the error, so the full message may say more around
        // it.
        const char* mentions;
    } bad[] = {
        {{"--ads", "yes"}, "--ads must be 'on' or 'off', not 'yes'"},
        {{"--store-sheet", "maybe"}, "--store-sheet must be 'ask', 'confirm' or 'cancel'"},
        {{"--store-account", ""}, "--store-account needs a file"},
        {{"--receipt-key", "/no/such/key"}, "--receipt-key must be an existing file, not '/no/such/key'"},
        {{"--links", "browser"}, "--links must be 'open' or 'record'"},
    };
    // EXPECT lets the remaining rows run after a failure, and args[0] names the option at fault,
    // so every row needs at least one argument.
    for (const auto& c : bad)
        EXPECT_NE(parseOptions(c.args).error.find(c.mentions), std::string::npos) << c.args[0];
}

TEST(Options, BackendIsLocalOfflineOrAServerAddress) {
    const struct {
        const char* value;
        BackendMode mode;
        const char* url;
    } cases[] = {
        {"local", BackendMode::Local, ""},
        {"offline", BackendMode::Offline, ""},
        {"http://127.0.0.1:8380", BackendMode::Local, "http://127.0.0.1:8380"},
        {"https://backend.example:443/", BackendMode::Local, "https://backend.example:443/"},
        {"http://[::1]:8380", BackendMode::Local, "http://[::1]:8380"},
        {"http://localhost", BackendMode::Local, "http://localhost"},
    };
    for (const auto& c : cases) {
        auto r = parseOptions({"--backend", c.value});
        EXPECT_EQ(r.error, "") << c.value;
        EXPECT_EQ(r.options.backend, c.mode) << c.value;
        EXPECT_EQ(r.options.backendUrl, c.url) << c.value;
    }
    // The last choice counts.
    EXPECT_EQ(parseOptions({"--backend", "http://127.0.0.1:1", "--backend", "local"}).options.backendUrl, "");
}

// Several rows sit just past a limit: 1.0000001 is still above 1 after rounding to float, about
// 1.00000012, and 1001 is refused as a frame rate. 10x10 is well formed but still refused as a
// size.
TEST(Options, BadCommandLinesSayWhatIsWrong) {
    struct Case {
        std::vector<std::string> args;
        const char* mentions;
    } cases[] = {
        {{"--bogus"}, "unknown option '--bogus'"},
        {{"--fixed-dt"}, "needs a value"},
        {{"--fixed-dt", "0"}, "--fixed-dt"},
        {{"--fixed-dt", "abc"}, "'abc'"},
        {{"--fixed-dt", "nan"}, "--fixed-dt"},
        // Above 0 as a double, but 0 or next to nothing as the float a frame uses.
        {{"--fixed-dt", "1e-300"}, "'1e-300'"},
        {{"--fixed-dt", "1e-45"}, "'1e-45'"},
        {{"--fixed-dt", "0.00001"}, "from 0.0001 to 1"},
        {{"--fixed-dt", "1.0000001"}, "--fixed-dt"},
        {{"--seed", "-1"}, "--seed"},
        {{"--seed", "12x"}, "--seed"},
        {{"--frames", "0"}, "--frames"},
        {{"--quit-after", "-3"}, "--quit-after"},
        {{"--size", "800"}, "--size"},
        {{"--size", "10x10"}, "--size"},
        {{"--size", "800x600x2"}, "--size"},
        {{"--headless=yes"}, "takes no value"},
        {{"--data-dir", ""}, "--data-dir"},
        {{"headless"}, "unknown option"},
        {{"--max-fps", "-1"}, "--max-fps must be a whole number"},
        {{"--max-fps", "60.5"}, "'60.5'"},
        {{"--max-fps", "1001"}, "--max-fps"},
        {{"--max-fps"}, "--max-fps needs a value"},
        {{"--no-frame-cache=yes"}, "takes no value"},
        {{"--backend", "cloud"}, "--backend must be 'local' or 'offline', or a server address"},
        {{"--backend", "ftp://127.0.0.1:21"}, "'ftp://127.0.0.1:21'"},
        {{"--backend", "http://"}, "--backend must be"},
        {{"--backend", "http://127.0.0.1:"}, "--backend must be"},
        {{"--backend", "http://127.0.0.1:99999"}, "port 99999 is above 65535"},
        {{"--backend", "http://127.0.0.1:80/v1"}, "--backend must be"},
        {{"--backend", "http://a b"}, "--backend must be"},
    };
    for (const auto& c : cases) {
        auto r = parseOptions(c.args);
        // A bad line that was accepted would leave the error empty; find then returns npos and the
        // row fails as well.
        EXPECT_NE(r.error.find(c.mentions), std::string::npos) << c.args[0] << " gave: " << r.error;
    }
}

// Outside input can be megabytes long; an error line quotes only its start.
TEST(Options, AHugeBadValueIsQuotedByItsStart) {
    const std::string huge(3'000'000, 'z');
    // The huge text arrives as an option's value, as an option's name and as a number, so each
    // kind of error has to shorten it. The first element spells out its type because the loop
    // deduces the list's type from it.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--size", huge}, {"--" + huge}, {"--fixed-dt", huge}}) {
        const auto r = parseOptions(args);
        // The failure output is cut too, or a failing run would print megabytes.
        EXPECT_LT(r.error.size(), 160u) << r.error.substr(0, 200);
        // The pattern stops after 3000 because the lengths differ: a value has 3000000 characters,
        // the option name 3000002 with its dashes. Both begin with the same four digits.
        EXPECT_NE(r.error.find("zzz...' (3000"), std::string::npos) << r.error.substr(0, 200);
    }
}

} // namespace
} // namespace quarro
