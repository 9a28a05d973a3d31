// quarro-server's command line and settings file: help, and a clear refusal with exit code 2.
#include "server_harness.h"

#include "server_config.h"

#include "../support/scratch.h"

namespace quarro {
namespace {

using namespace testing;

// Runs quarro-server with `args`, returns its exit code; its output goes to `output`.
int runServer(const std::string& args, std::string& output) {
    ScratchFolder folder;
    const std::string out = folder.file("out");
    // The arguments go through the shell unquoted and are split at spaces. Standard error is sent
    // to the same file, so a message is found whichever stream it was written to.
    const int status = std::system((std::string(QUARRO_SERVER_BIN) + " " + args + " >" + out + " 2>&1").c_str());
    std::ifstream in(out);
    output.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // -1 is no exit code, so an abnormal end cannot pass for the expected 0 or 2.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(ServerOptions, HelpPrintsTheUsage) {
    std::string output;
    EXPECT_EQ(runServer("--help", output), 0);
    EXPECT_NE(output.find("--database"), std::string::npos);
}

TEST(ServerOptions, BadOptionsAndSettingsAreRefusedNamingWhatIsWrong) {
    ScratchFolder folder;
    const auto settings = [&](const std::string& name, const std::string& text) {
        std::ofstream(folder.file(name)) << text;
        return folder.file(name);
    };
    const struct {
        std::string args, says;
    } cases[] = {
        {"--frobnicate", "unknown option '--frobnicate'"},
        {"--port", "--port needs a value"},
        {"--port 70000", "--port must be"},
        {"--port abc", "--port must be"},
        {"--address nowhere", "--address must be"},
        {"--address 0.0.0.0", "plain HTTP is served on a loopback address only"},
        {"--title hello", "--title and --summary belong to --send-message"},
        {"--config /nonexistent/settings.json", "cannot be read"},
        {"--config " + settings("a.json", "{\"startingCoins\":-1}"), "startingCoins: must be from 0"},
        {"--config " + settings("b.json", "{\"startingCoins\":\"3\"}"), "startingCoins: expected a whole number"},
        {"--config " + settings("c.json", "{\"colour\":1}"), "colour: not a setting"},
        {"--config " + settings("d.json", "[1"), "d.json: line 1"},
        {"--config " + settings("e.json", "{\"achievements\":{\"w\":{\"hintcoin\":true}}}"),
         "achievements.w.hintcoin: expected a whole number"},
        {"--config " + settings("f.json", "{\"packagesFile\":\"/nonexistent.json\"}"), "/nonexistent.json: cannot be read"},
        {"--config " + settings("g.json", "{\"tlsCertificate\":\"x.pem\"}"), "tlsCertificate and tlsKey go together"},
        {"--config " + settings("h.json", "{\"timingHeader\":1}"), "timingHeader: expected true or false"},
        {"--config " + settings("i.json", "{\"drainSeconds\":61}"), "drainSeconds: must be from 0"},
    };
    for (const auto& c : cases) {
        std::string output;
        EXPECT_EQ(runServer(c.args, output), 2) << c.args;
        EXPECT_NE(output.find(c.says), std::string::npos) << c.args << " said: " << output;
    }
}

TEST(ServerTls, WithACertificateTheServerSpeaksHttpsOnly) {
    QUARRO_NEEDS_OWN_SERVER("one with a TLS certificate");
    ScratchFolder folder;
    const std::string cert = folder.file("cert.pem"), key = folder.file("key.pem");
    ASSERT_EQ(std::system(("openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=127.0.0.1 -keyout " + key +
                           " -out " + cert + " >/dev/null 2>&1")
                              .c_str()),
              0);
    ServerProcess server(clusterConninfo(), "{\"tlsCertificate\":\"" + cert + "\",\"tlsKey\":\"" + key + "\"}");
    httplib::SSLClient https("127.0.0.1", server.port());
    https.set_ca_cert_path(cert.c_str());
    https.enable_server_certificate_verification(true);
    auto health = https.Get("/v1/health");
    ASSERT_TRUE(health) << httplib::to_string(health.error());
    EXPECT_EQ(health->status, 200);
    // Plain HTTP gets no answer from it.
    EXPECT_EQ(request(server.url(), "GET", "/v1/health").status, 0);
}

TEST(ServerOptions, OnlyLoopbackAddressesCountAsLoopback) {
    const struct {
        const char* address;
        bool loopback;
    } cases[] = {{"127.0.0.1", true}, {"127.8.9.10", true}, {"::1", true}, {"localhost", true},
                 {"0.0.0.0", false},  {"10.0.0.1", false},  {"::", false}, {"128.0.0.1", false}};
    for (const auto& c : cases)
        EXPECT_EQ(server::isLoopback(c.address), c.loopback) << c.address;
}

} // namespace
} // namespace quarro
