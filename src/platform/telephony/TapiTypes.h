/*
 * Defines the numbers that telephony events, calls and addresses are described with. Event kinds
 * are single bits that can be joined into a filter, while the other enumerations hold plain values
 * to be compared for equality, 0 being a real value in each.
 */
#pragma once

#include <cstdint>

// Names and values of the telephony object model, as the machine uses them.
namespace platform::telephony {

// A filter of TE_ADDRESS and TE_CALLSTATE is 0x2 | 0x8 = 0xA; TAPI::deliver() drops an event whose
// bit is not in it.
enum TAPI_EVENT : int32_t {
    TE_TAPIOBJECT = 0x1,
    TE_ADDRESS = 0x2,
    TE_CALLNOTIFICATION = 0x4,
    TE_CALLSTATE = 0x8,
    TE_CALLMEDIA = 0x10,
    TE_CALLHUB = 0x20,
    TE_CALLINFOCHANGE = 0x40,
    TE_PRIVATE = 0x80,
    TE_REQUEST = 0x100,
    TE_AGENT = 0x200,
    TE_AGENTSESSION = 0x400,
    TE_QOSEVENT = 0x800,
    TE_AGENTHANDLER = 0x1000,
    TE_ACDGROUP = 0x2000,
    TE_QUEUE = 0x4000,
    TE_DIGITEVENT = 0x8000,
    TE_GENERATEEVENT = 0x10000,
};

enum CALL_STATE : int32_t {
    CS_IDLE = 0,
    CS_INPROGRESS = 1,
    CS_CONNECTED = 2,
    CS_DISCONNECTED = 3,
    CS_OFFERING = 4,
    CS_HOLD = 5,
    CS_QUEUED = 6,
};

enum CALLINFO_STRING : int32_t {
    CIS_CALLERIDNAME = 0,
    CIS_CALLERIDNUMBER = 1,
};

enum DISCONNECT_CODE : int32_t {
    DC_NORMAL = 0,
    DC_NOANSWER = 1,
    DC_REJECTED = 2,
};

enum ADDRESS_EVENT : int32_t {
    AE_STATE = 0,
    AE_CAPSCHANGE = 1,
    AE_RINGING = 2,
};

enum ADDRESS_STATE : int32_t {
    AS_INSERVICE = 0,
    AS_OUTOFSERVICE = 1,
};

enum CALLINFOCHANGE_CAUSE : int32_t {
    CIC_OTHER = 0,
    CIC_CALLERID = 14,
};

// Tested as a bit with `&` when an owner registers for calls.
constexpr int32_t TAPIMEDIATYPE_AUDIO = 0x8;
constexpr int32_t LINEDIGITMODE_DTMF = 0x2;

}  // namespace platform::telephony
