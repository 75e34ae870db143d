#pragma once

namespace platform::telephony::sip {

// The methods a line understands, as every answer that lists them names them (200 to OPTIONS,
// 405, 501, the 180 and 200 of a call).
inline constexpr const char* kAllowHeader = "Allow: INVITE, ACK, BYE, CANCEL, OPTIONS, INFO\r\n";

}  // namespace platform::telephony::sip
