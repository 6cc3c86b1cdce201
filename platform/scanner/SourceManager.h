#pragma once

#include "Protocol.h"

#include <QString>

namespace platform::scanner {

// The source manager over SANE, behind the protocol's one entry point. Sources are the
// devices SANE lists; a source's user interface is the program's own scan dialog (SANE
// drivers have none), and picking a source is the program's own selection dialog.
//
// Invariants (process-wide, UI thread only): at most one application has the manager open
// and at most one source is open; SANE stays initialised exactly while the manager is open;
// the source's state follows the protocol: open (4), enabled (5), a transfer announced and
// accepted (6), a page handed over and not yet ended (7). A call that the present state does
// not allow fails with TWCC_SEQERROR and changes nothing. The default source is the one the
// user picked last in this run, else the first device SANE lists.
//
// Notices of the source (the user pressed Scan or closed its dialog) are posted as events
// to the parent window given when it was enabled; the application passes its events to the
// source (DAT_EVENT MSG_PROCESSEVENT) and learns of them that way. A notice that arrives after
// its source was disabled is no longer the source's event.
uint16_t SourceManagerEntry(Identity* origin, Identity* dest, uint32_t dg, uint16_t dat, uint16_t msg, void* data);

// Why the last failed call failed, for the log; empty after a success.
QString SourceManagerErrorText();

}  // namespace platform::scanner
