#pragma once

#include <cstdint>
#include <functional>

class QByteArray;
class QEvent;
class QObject;
class QWidget;

// The vocabulary of the scanner source manager: the records, triplets and codes that an
// application passes through the one entry point. They follow the TWAIN 1.5 protocol, so the
// code that drives a source reads like the protocol it implements; the source manager behind
// the entry point (SourceManager.h) carries it over SANE.
namespace platform::scanner {

// ---- data groups, data argument types, messages ---------------------------------------------
inline constexpr uint32_t DG_CONTROL = 0x0001;
inline constexpr uint32_t DG_IMAGE = 0x0002;

inline constexpr uint16_t DAT_NULL = 0x0000;
inline constexpr uint16_t DAT_EVENT = 0x0002;
inline constexpr uint16_t DAT_IDENTITY = 0x0003;
inline constexpr uint16_t DAT_PARENT = 0x0004;
inline constexpr uint16_t DAT_PENDINGXFERS = 0x0005;
inline constexpr uint16_t DAT_STATUS = 0x0008;
inline constexpr uint16_t DAT_USERINTERFACE = 0x0009;
inline constexpr uint16_t DAT_IMAGEMEMXFER = 0x0103;
inline constexpr uint16_t DAT_IMAGENATIVEXFER = 0x0104;

inline constexpr uint16_t MSG_NULL = 0x0000;
inline constexpr uint16_t MSG_GET = 0x0001;
inline constexpr uint16_t MSG_GETDEFAULT = 0x0003;
inline constexpr uint16_t MSG_GETFIRST = 0x0004;
inline constexpr uint16_t MSG_GETNEXT = 0x0005;
inline constexpr uint16_t MSG_RESET = 0x0007;
inline constexpr uint16_t MSG_XFERREADY = 0x0101;
inline constexpr uint16_t MSG_CLOSEDSREQ = 0x0102;
inline constexpr uint16_t MSG_OPENDSM = 0x0301;
inline constexpr uint16_t MSG_CLOSEDSM = 0x0302;
inline constexpr uint16_t MSG_OPENDS = 0x0401;
inline constexpr uint16_t MSG_CLOSEDS = 0x0402;
inline constexpr uint16_t MSG_USERSELECT = 0x0403;
inline constexpr uint16_t MSG_DISABLEDS = 0x0501;
inline constexpr uint16_t MSG_ENABLEDS = 0x0502;
inline constexpr uint16_t MSG_PROCESSEVENT = 0x0601;
inline constexpr uint16_t MSG_ENDXFER = 0x0701;

// ---- return codes and condition codes -------------------------------------------------------
inline constexpr uint16_t TWRC_SUCCESS = 0;
inline constexpr uint16_t TWRC_FAILURE = 1;
inline constexpr uint16_t TWRC_CHECKSTATUS = 2;
inline constexpr uint16_t TWRC_CANCEL = 3;
inline constexpr uint16_t TWRC_DSEVENT = 4;
inline constexpr uint16_t TWRC_NOTDSEVENT = 5;
inline constexpr uint16_t TWRC_XFERDONE = 6;
inline constexpr uint16_t TWRC_ENDOFLIST = 7;

inline constexpr uint16_t TWCC_SUCCESS = 0;
inline constexpr uint16_t TWCC_BUMMER = 1;          // a failure of the device or its driver
inline constexpr uint16_t TWCC_LOWMEMORY = 2;
inline constexpr uint16_t TWCC_NODS = 3;            // no such source
inline constexpr uint16_t TWCC_MAXCONNECTIONS = 4;  // a source is open already
inline constexpr uint16_t TWCC_OPERATIONERROR = 5;
inline constexpr uint16_t TWCC_BADPROTOCOL = 9;     // a triplet the manager does not know
inline constexpr uint16_t TWCC_BADVALUE = 10;
inline constexpr uint16_t TWCC_SEQERROR = 11;       // the triplet is not allowed in this state
inline constexpr uint16_t TWCC_BADDEST = 12;

inline constexpr uint32_t DG_CONTROL_AND_IMAGE = DG_CONTROL | DG_IMAGE;

// ---- records --------------------------------------------------------------------------------
// The identity and version records keep the protocol's packed layout (2-byte alignment,
// 156 bytes for an identity) so that they can be copied and compared as the protocol does.
#pragma pack(push, 2)
struct VersionInfo {
    uint16_t MajorNum;
    uint16_t MinorNum;
    uint16_t Language;
    uint16_t Country;
    char Info[34];           // NUL-terminated
};

struct Identity {
    uint32_t Id;             // given by the source manager; 0 asks for the default source
    VersionInfo Version;
    uint16_t ProtocolMajor;
    uint16_t ProtocolMinor;
    uint32_t SupportedGroups;
    char Manufacturer[34];   // NUL-terminated, as are the next two
    char ProductFamily[34];
    char ProductName[34];
};
#pragma pack(pop)
static_assert(sizeof(Identity) == 156, "an identity record is 156 bytes");

// Copies a text into one of the fixed text fields, cut to fit and always NUL-terminated.
void CopyIdentityText(char (&field)[34], const char* text);

// How a source is enabled: with its own user interface or without, over a parent window.
struct UserInterface {
    uint16_t ShowUI;         // non-zero: the source shows its dialog; zero: it scans at once
    uint16_t ModalUI;        // non-zero: the dialog is modal
    QWidget* hParent;        // the window the dialog belongs to and the notices go to
};

// The transfers still waiting after one has ended; 0 when the source has no more.
struct PendingXfers {
    uint16_t Count;
    uint32_t Reserved;
};

// One event of the application's queue, passed to the source while it is enabled. The
// source answers TWRC_DSEVENT for its own notices and then names the notice in TWMessage
// (MSG_XFERREADY, MSG_CLOSEDSREQ); every other event gives TWRC_NOTDSEVENT and MSG_NULL.
struct Event {
    QObject* pReceiver;      // where the event was going
    QEvent* pEvent;
    uint16_t TWMessage;      // out
};

// The condition code of the last failed call, with a text for the log.
struct Status {
    uint16_t ConditionCode;
    uint16_t Reserved;
};

// A native transfer: the page as a packed device-independent bitmap (information header,
// palette, bottom-up rows padded to 4 bytes), owned by the receiver. The pump runs while the
// page is read, so the windows stay responsive; when it returns true (the user pressed Esc)
// the transfer is cancelled and TWRC_CANCEL returned.
struct NativeTransfer {
    QByteArray* pDib;                    // out: the page; left empty unless TWRC_XFERDONE
    std::function<bool()> pump;          // in: may be empty (then nothing is pumped)
};

// The entry point: the application's identity, the source's identity (null for the manager
// itself), the triplet and its data. The data's type follows the triplet:
//   DG_CONTROL DAT_PARENT MSG_OPENDSM/MSG_CLOSEDSM       QWidget* (the parent, may be null)
//   DG_CONTROL DAT_IDENTITY MSG_GETDEFAULT/GETFIRST/GETNEXT/USERSELECT/OPENDS/CLOSEDS  Identity
//   (these go to the manager: no destination; every later triplet goes to the open source)
//   DG_CONTROL DAT_USERINTERFACE MSG_ENABLEDS/MSG_DISABLEDS   UserInterface
//   DG_CONTROL DAT_EVENT MSG_PROCESSEVENT                Event
//   DG_CONTROL DAT_PENDINGXFERS MSG_ENDXFER/MSG_RESET    PendingXfers
//   DG_CONTROL DAT_STATUS MSG_GET                        Status
//   DG_IMAGE DAT_IMAGENATIVEXFER MSG_GET                 NativeTransfer
using EntryPoint = uint16_t (*)(Identity* origin, Identity* dest, uint32_t dg, uint16_t dat,
                                uint16_t msg, void* data);

}  // namespace platform::scanner
