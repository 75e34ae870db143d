#pragma once

#include <ostream>
#include <vector>

#include "support/SimModem.h"

namespace kestrin::test {

// The chipsets the simulated modem plays, as far as a line can tell them apart.
ModemProfile rockwellProfile();        // 16-bit linear offered, full duplex, XON/XOFF
ModemProfile conexantProfile();        // µ-law (spelt G711U), full duplex
ModemProfile alawHalfDuplexProfile();  // A-law, half duplex, ATA answers OK, #CID only
ModemProfile eightBitOnlyProfile();    // 8-bit linear only, half duplex, no caller-ID

// All of the above, for the tables of cases that go over every chipset.
std::vector<ModemProfile> voiceProfiles();

// A case's profile by its name in GoogleTest's messages.
inline void PrintTo(const ModemProfile& p, std::ostream* os) {
    *os << p.name;
}

}  // namespace kestrin::test
