// The a=crypto attributes of SDES (RFC 4568) the line reads from a caller's description and
// writes in its own: which lines it can use, and that what it writes reads back.
#include <gtest/gtest.h>

#include <numeric>
#include <string>

#include "platform/telephony/sip/SdesCrypto.h"

namespace {

using platform::telephony::sip::readCrypto;
using platform::telephony::sip::SrtpKey;
using platform::telephony::sip::writeCrypto;

// The bytes 0 to 29, in base64.
constexpr const char* kKey = "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwd";

SrtpKey countingKey() {
    SrtpKey k{};
    std::iota(k.begin(), k.end(), uint8_t{0});
    return k;
}

TEST(SdesCrypto, ReadsTheLinesItCanUseAndRefusesTheRest) {
    const std::string key = kKey;
    struct Case {
        std::string line;
        int tag;  // -1: refused
    } cases[] = {
        {"1 AES_CM_128_HMAC_SHA1_80 inline:" + key, 1},
        {"7 AES_CM_128_HMAC_SHA1_80 inline:" + key + "|2^31", 7},
        {"2 AES_CM_128_HMAC_SHA1_80 inline:" + key + "|1048576", 2},
        {"3 AES_CM_128_HMAC_SHA1_80 inline:" + key + " UNENCRYPTED_SRTCP", 3},
        {"4 AES_CM_128_HMAC_SHA1_80 inline:" + key + " WSH=128", 4},
        {"123456789 AES_CM_128_HMAC_SHA1_80 inline:" + key, 123456789},
        // Another suite, or one the line does not speak.
        {"1 AES_CM_128_HMAC_SHA1_32 inline:" + key, -1},
        {"1 AES_256_CM_HMAC_SHA1_80 inline:" + key, -1},
        {"1 aes_cm_128_hmac_sha1_80 inline:" + key, -1},
        // What would change the packets: a master key index, several keys, clear media.
        {"1 AES_CM_128_HMAC_SHA1_80 inline:" + key + "|2^20|1:4", -1},
        {"1 AES_CM_128_HMAC_SHA1_80 inline:" + key + "|1:4", -1},
        {"1 AES_CM_128_HMAC_SHA1_80 inline:" + key + ";inline:" + key, -1},
        {"1 AES_CM_128_HMAC_SHA1_80 inline:" + key + " UNENCRYPTED_SRTP", -1},
        {"1 AES_CM_128_HMAC_SHA1_80 inline:" + key + " UNAUTHENTICATED_SRTP", -1},
        {"1 AES_CM_128_HMAC_SHA1_80 inline:" + key + " KDR=24", -1},
        // Keys of the wrong length or alphabet.
        {"1 AES_CM_128_HMAC_SHA1_80 inline:AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxw=", -1},
        {"1 AES_CM_128_HMAC_SHA1_80 inline:" + key + "AAAA", -1},
        {"1 AES_CM_128_HMAC_SHA1_80 inline:" + key.substr(0, 36), -1},
        {"1 AES_CM_128_HMAC_SHA1_80 inline:" + key.substr(0, 39) + "-", -1},
        {"1 AES_CM_128_HMAC_SHA1_80 inline:", -1},
        // Broken lines.
        {"AES_CM_128_HMAC_SHA1_80 inline:" + key, -1},
        {"x1 AES_CM_128_HMAC_SHA1_80 inline:" + key, -1},
        {"1234567890 AES_CM_128_HMAC_SHA1_80 inline:" + key, -1},
        {"1 AES_CM_128_HMAC_SHA1_80", -1},
        {"1 AES_CM_128_HMAC_SHA1_80 " + key, -1},
        {"1 AES_CM_128_HMAC_SHA1_80 inline:" + key + "|", -1},
        {"1 AES_CM_128_HMAC_SHA1_80 inline:" + key + "|2^", -1},
        {"", -1},
    };
    for (const Case& c : cases) {
        const auto crypto = readCrypto(c.line);
        if (c.tag < 0) {
            EXPECT_FALSE(crypto) << c.line;
            continue;
        }
        ASSERT_TRUE(crypto) << c.line;
        EXPECT_EQ(crypto->tag, static_cast<uint32_t>(c.tag)) << c.line;
        EXPECT_EQ(crypto->key, countingKey()) << c.line;
    }
}

TEST(SdesCrypto, WhatTheLineWritesReadsBackAndNewKeysDiffer) {
    EXPECT_EQ(writeCrypto(5, countingKey()),
              std::string("5 AES_CM_128_HMAC_SHA1_80 inline:") + kKey);
    const SrtpKey a = platform::telephony::sip::newSrtpKey();
    const SrtpKey b = platform::telephony::sip::newSrtpKey();
    EXPECT_NE(a, b);
    const auto back = readCrypto(writeCrypto(9, a));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->tag, 9u);
    EXPECT_EQ(back->key, a);
}

}  // namespace
