#include <gtest/gtest.h>

#include "platform/telephony/sip/CallerId.h"

namespace platform::telephony::sip {
namespace {

struct IdCase {
    const char* header;
    std::optional<CallerIdentity> expected;
};

TEST(CallerId, ParsesDisplayNameAndUserPart) {
    const std::vector<IdCase> cases = {
        {"\"Alice Example\" <sip:5551234@127.0.0.1>;tag=a1",
         CallerIdentity{"Alice Example", "5551234"}},
        // Unquoted names of several words stay whole; white space runs are one space.
        {"Alice  Example <sip:5551234@example.com>", CallerIdentity{"Alice Example", "5551234"}},
        {"Bob\r\n <sip:bob@example.com>", CallerIdentity{"Bob", "bob"}},
        // Escapes inside the quotes are undone.
        {R"("J. \"Jay\" O\\Neil" <sip:jay@example.com>)",
         CallerIdentity{R"(J. "Jay" O\Neil)", "jay"}},
        {"\"Zoë Ünal\" <sips:zoe@example.com>", CallerIdentity{"Zoë Ünal", "zoe"}},
        // No name: the number alone.
        {"<sip:5550000@example.com>;tag=x", CallerIdentity{"", "5550000"}},
        {"sip:5550000@example.com;tag=x", CallerIdentity{"", "5550000"}},
        {"<tel:+1-555-0100;phone-context=example.com>", CallerIdentity{"", "+1-555-0100"}},
        // User parameters, a password and %-escapes in the user part.
        {"<sip:5551234;isub=1@example.com;user=phone>", CallerIdentity{"", "5551234"}},
        {"<sip:al%69ce:secret@example.com>", CallerIdentity{"", "alice"}},
        // Withheld or missing identities.
        {"\"Anonymous\" <sip:anonymous@anonymous.invalid>;tag=1", std::nullopt},
        {"<sip:c8oqz84zk7z@anonymous.invalid>", std::nullopt},
        {"\"anonymous\" <sip:5551234@example.com>", std::nullopt},
        {"<sip:example.com>", std::nullopt},
        {"\"Unclosed <sip:a@example.com>", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.header);
        const auto got = parseIdentity(c.header);
        ASSERT_EQ(got.has_value(), c.expected.has_value());
        if (got) {
            EXPECT_EQ(got->name, c.expected->name);
            EXPECT_EQ(got->number, c.expected->number);
        }
    }
}

TEST(CallerId, AssertedIdentityWinsOverFrom) {
    const std::string_view from = "\"Claimed\" <sip:1111@example.com>;tag=1";
    EXPECT_EQ(callerIdentity("\"Asserted\" <sip:2222@example.com>", from),
              (CallerIdentity{"Asserted", "2222"}));
    // Several values: the first that names the caller.
    EXPECT_EQ(callerIdentity("<sip:anonymous@anonymous.invalid>, <tel:+15550100>", from)->number,
              "+15550100");
    // An asserted anonymous identity withholds it, whatever From claims.
    EXPECT_FALSE(callerIdentity("\"Anonymous\" <sip:anonymous@anonymous.invalid>", from));
    EXPECT_EQ(callerIdentity(std::nullopt, from)->name, "Claimed");
    EXPECT_FALSE(callerIdentity(std::nullopt, std::nullopt));
}

TEST(CallerId, LongNamesAreCutOnACharacterBoundary) {
    std::string name;
    while (name.size() < 300) name += "é";  // two bytes each
    const auto id = parseIdentity("\"x" + name + "\" <sip:" + std::string(300, '7') + "@h>");
    ASSERT_TRUE(id);
    EXPECT_EQ(id->name.size(), 255u);  // "x" + 127 whole "é"
    EXPECT_EQ(id->name.substr(id->name.size() - 2), "é");
    EXPECT_EQ(id->number, std::string(256, '7'));
    EXPECT_EQ(cutUtf8("a\xE2\x82\xAC", 3), "a");  // the euro sign does not fit
    EXPECT_EQ(cutUtf8("a\xE2\x82\xAC", 4), "a\xE2\x82\xAC");
}

}  // namespace
}  // namespace platform::telephony::sip
