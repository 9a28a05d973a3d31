// The wire format: what each side writes is what the other reads, and a malformed body is refused
// with the member and the reason.
#include "protocol/backend_protocol.h"

#include <gtest/gtest.h>

namespace quarro::protocol {
namespace {

// Passes requests and answers through the write and read functions as text, with no server or
// connection involved. Round trips compare what is read with what was sent, while hand-written
// bodies probe what the readers refuse. Most readers return an empty result and fill the caller's
// error string on failure, which is why successful reads print that string if they fail. The error
// reader differs: it returns its findings directly as a map.
TEST(BackendProtocol, AnEventRequestReadsBackAsWritten) {
    const LogEventRequest sent{kCoinsAddEvent, {{"amount", int64_t(-1)}, {"note", std::string("a \"b\"\n")}}, true};
    std::string error;
    auto read = readEventRequest(writeEventRequest(sent, "r-1"), error);
    ASSERT_TRUE(read) << error;
    EXPECT_EQ(read->requestId, "r-1");
    EXPECT_EQ(read->event.eventKey, kCoinsAddEvent);
    EXPECT_EQ(read->event.attributes, sent.attributes);
    EXPECT_TRUE(read->event.durable);
    // The reader refuses an empty requestId, as the next test shows, so for an empty id the writer
    // has to leave the member out for this to read back.
    auto plain = readEventRequest(writeEventRequest({kErrorLogEvent, {}, false}, ""), error);
    ASSERT_TRUE(plain) << error;
    EXPECT_FALSE(plain->event.durable);
}

TEST(BackendProtocol, MalformedRequestsNameTheMemberAndTheReason) {
    // Each body breaks one rule. "start:" is short enough yet refused, so the id's form is checked
    // as well as its length, and the last body has 17 attributes against a limit of 16.
    const struct {
        std::string body, says;
    } cases[] = {
        {"", "body: "},
        {"[]", "body: expected an object, found a list"},
        {R"({"attributes":{}})", "eventKey: missing"},
        {R"({"eventKey":1})", "eventKey: expected a string, found"},
        {R"({"eventKey":"9lives"})", "eventKey: must be a letter"},
        {R"({"eventKey":"e","requestId":""})", "requestId: must be 1 to 128"},
        {R"({"eventKey":"e","requestId":"start:"})", "requestId: must be 1 to 128"},
        {R"({"eventKey":"e","attributes":[]})", "attributes: expected an object, found a list"},
        {R"({"eventKey":"e","attributes":{"a":1.5}})", "attributes.a: expected a string or a whole number"},
        {R"({"eventKey":"e","attributes":{"a":true}})", "attributes.a: expected a string or a whole number"},
        {R"({"eventKey":"e","extra":1})", "extra: not a member of this request"},
        {R"({"eventKey":"e","attributes":{"a":1,"b":2,"c":3,"d":4,"e":5,"f":6,"g":7,"h":8,"i":9,"j":10,"k":11,"l":12,"m":13,"n":14,"o":15,"p":16,"q":17}})",
         "attributes: more than 16 members"},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(readEventRequest(c.body, error)) << c.body;
        // Only a fragment is matched, so wording after the member and the reason may change
        // without breaking the table.
        EXPECT_NE(error.find(c.says), std::string::npos) << c.body << " said: " << error;
    }
    std::string error;
    EXPECT_FALSE(readAuthRequest(R"({"deviceId":"a b"})", error));
    EXPECT_NE(error.find("deviceId: must be"), std::string::npos);
}

TEST(BackendProtocol, MalformedAnswersAreErrorsNamingTheMember) {
    // One string serves all the calls. The exact comparisons below hold only if each failure
    // replaces the earlier text instead of adding to it.
    std::string error;
    EXPECT_FALSE(readAccountAnswer(R"({"currencies":{"hintcoin":"3"}})", error));
    EXPECT_EQ(error, "currencies.hintcoin: expected a whole number, found a string");
    EXPECT_FALSE(readAccountAnswer(R"({"currencies":[]})", error));
    EXPECT_EQ(error, "currencies: expected an object, found a list");
    EXPECT_FALSE(readPropertyAnswer(R"({"property":{"p1":{}}})", error));
    EXPECT_EQ(error, "property.p1: expected a string, found an object");
    EXPECT_FALSE(readAuthAnswer(R"({"token":"","userId":"u"})", error));
    EXPECT_FALSE(readMessagesAnswer(R"({"messages":[{"id":1,"message":{"kind":"poem"}}]})", error));
    EXPECT_NE(error.find("kind: \"poem\" is not a message kind"), std::string::npos) << error;
    // There is no separate error output here, so an unreadable answer becomes an entry of its own
    // under "protocol", and callers handle it like any reported error.
    EXPECT_EQ(readErrors("<html>"), (BackendErrors{{"protocol", "the answer is not a JSON object"}}));
    EXPECT_EQ(readErrors(R"({"errors":{"hintcoin":"INSUFFICIENT_FUNDS"}})"),
              (BackendErrors{{kHintcoinCurrency, "INSUFFICIENT_FUNDS"}}));
    EXPECT_TRUE(readErrors("{}").empty());
    // An account answer without currencies is read, and leaves the balance to the game's rule.
    auto bare = readAccountAnswer(R"({"userId":"u"})", error);
    ASSERT_TRUE(bare);
    // The member stays unset instead of becoming an empty map, so "not sent" can be told from "no
    // currencies".
    EXPECT_FALSE(bare->currencies);
}

TEST(BackendProtocol, MessagesReadBackAsWritten) {
    const std::vector<QueuedMessage> sent = {
        {4, AchievementEarnedMessage{"firstWin", "First win", {{kHintcoinCurrency, 2}}}},
        {7, ScriptMessage{"", {{"title", "Winter"}, {"summary", "Snow"}}}},
    };
    std::string error;
    auto read = readMessagesAnswer(writeMessagesAnswer(sent), error);
    ASSERT_TRUE(read) << error;
    // This has to stop the test on a wrong count, since the lines below index both messages.
    ASSERT_EQ(read->size(), 2u);
    EXPECT_EQ((*read)[0].id, 4);
    // std::get throws if the message was read back as another kind, so this line also checks that
    // the kind survived the trip.
    const auto& a = std::get<AchievementEarnedMessage>((*read)[0].message);
    EXPECT_EQ(a.title, "First win");
    EXPECT_EQ(a.currencyAwards.at(kHintcoinCurrency), 2);
    EXPECT_EQ(std::get<ScriptMessage>((*read)[1].message).data.at("summary"), "Snow");
}

} // namespace
} // namespace quarro::protocol
