/*
 * Builds the trait sets the simulated modem plays. Each builder starts from a default ModemProfile
 * and sets only some fields, so a changed default reaches the profiles that leave that field
 * alone. voiceProfiles() builds them afresh on each call.
 */
#include "support/ModemProfiles.h"

namespace kestrin::test {

ModemProfile rockwellProfile() {
    ModemProfile p;
    p.name = "16-bit linear, full duplex, XON/XOFF after reset";
    p.xonXoff = true;
    // An entry's number is repeated at the start of its text, so change both together. All three
    // list 8000, so the rate alone does not choose between them.
    p.compressions = {{128, "128,\"8-BIT LINEAR\",(7200,8000,11025)", SimCoding::Linear8},
                      {129, "129,\"16-BIT LINEAR\",16,0,(7200,8000),(0),(0)", SimCoding::Linear16},
                      {130, "130,\"ULAW\",8,0,(8000),(0),(0)", SimCoding::Ulaw}};
    return p;
}

ModemProfile conexantProfile() {
    ModemProfile p;
    p.name = "Conexant, u-law, full duplex";
    p.classes = "(0,1,1.0,8)";
    p.compressions = {{0, "0,\"SIGNED PCM\",8,0,(8000),(0),(0)", SimCoding::Linear8},
                      {1, "1,\"UNSIGNED PCM\",8,0,(8000),(0),(0)", SimCoding::Linear8},
                      {4, "4,\"G711U\",8,0,(8000),(0),(0)", SimCoding::Ulaw},
                      {5, "5,\"G711A\",8,0,(8000),(0),(0)", SimCoding::Alaw}};
    return p;
}

ModemProfile alawHalfDuplexProfile() {
    ModemProfile p;
    p.name = "a-law, half duplex, ATA answers OK, #CID";
    p.vcid = false;
    p.hashCid = true;
    p.fullDuplex = false;
    p.vls = false;
    p.ata = "OK";
    p.compressions = {{128, "128,\"8-BIT LINEAR\",(7200,8000,11025)", SimCoding::Linear8},
                      {131, "131,\"ALAW\",8,0,(8000),(0),(0)", SimCoding::Alaw}};
    return p;
}

ModemProfile eightBitOnlyProfile() {
    ModemProfile p;
    p.name = "8-bit linear only, half duplex, no caller-ID";
    p.vcid = false;
    p.fullDuplex = false;
    // The 16-bit entry lists 11025 alone, so at 8000 only entry 128 fits, although two codings are
    // offered.
    p.compressions = {{128, "128,\"8-BIT LINEAR\",(7200,8000,11025)", SimCoding::Linear8},
                      {132, "132,\"16-BIT LINEAR\",16,0,(11025),(0),(0)", SimCoding::Linear16}};
    return p;
}

// A new profile reaches the tests that loop over this list only once it is added here.
std::vector<ModemProfile> voiceProfiles() {
    return {rockwellProfile(), conexantProfile(), alawHalfDuplexProfile(), eightBitOnlyProfile()};
}

}  // namespace kestrin::test
