/*
 * Routes each call, given as a group, a data type and a message, to a handler that works on one
 * shared Manager record. The state climbs from 4 (source open) to 5 (enabled), 6 (transfer ready)
 * and 7 (page delivered or cancelled), then returns to 5 when the transfer is ended and to 4 when
 * the source is disabled. Handlers refuse calls out of this order with TWCC_SEQERROR. The dialog's
 * wishes travel through Qt's event queue and count only once the application hands the event back
 * through DAT_EVENT.
 */
#include "SourceManager.h"

#include "Raster.h"
#include "SaneDevice.h"
#include "ScanDialog.h"
#include "SelectSourceDialog.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QWidget>

#include <cstring>
#include <memory>
#include <vector>

namespace platform::scanner {

namespace {

// A notice of the enabled source to the application, posted to the parent window. It names
// the enabling it belongs to, so a notice that outlived its source is recognised.
class NoticeEvent : public QEvent {
public:
    NoticeEvent(uint16_t message, unsigned session) : QEvent(EventType()), m_message(message), m_session(session) {}

    // The type is registered once, on first use, and kept in a static; ProcessEvent relies on
    // getting the same number that the constructor used.
    static QEvent::Type EventType()
    {
        static const int type = QEvent::registerEventType();
        return static_cast<QEvent::Type>(type);
    }

    const uint16_t m_message;   // MSG_XFERREADY or MSG_CLOSEDSREQ
    const unsigned m_session;   // the enabling that posted it
};

// The source's protocol states, as the application counts them.
constexpr int kSourceOpen = 4;
// The numeric order matters: ProcessEvent takes every state below this one as not enabled.
constexpr int kSourceEnabled = 5;
constexpr int kTransferReady = 6;
constexpr int kTransferring = 7;

// The manager's state; see SourceManager.h for what always holds.
struct Manager {
    bool bOpen = false;                      // an application has the manager open
    Identity app{};                          // that application
    QPointer<QWidget> managerParent;         // the window it opened the manager with
    std::unique_ptr<SaneLibrary> sane;       // while open

    std::vector<DeviceInfo> devices;         // the last listing; a source's Id is its index + 1
    size_t nNext = 0;                        // next entry of MSG_GETNEXT
    QString strDefault;                      // SANE name of the source the user picked last

    std::unique_ptr<SaneDevice> device;      // the open source, if any
    Identity source{};                       // its identity
    int nState = 0;                          // kSourceOpen..kTransferring, 0 without a source
    UserInterface ui{};                      // how it was enabled
    QPointer<QWidget> parent;                // ui.hParent, watched
    QPointer<ScanDialog> dialog;             // its dialog while enabled with ShowUI
    unsigned nSession = 0;                   // counts enablings
    bool bBusy = false;                      // a page is being read (the pump runs)

    uint16_t nCondition = TWCC_SUCCESS;      // of the last call
    QString strError;                        // text of the last failure
};

// Created at the first call and kept until the process ends, so the picked default outlives a
// close and reopen of the manager.
Manager& M()
{
    static Manager manager;
    return manager;
}

// Records why a call failed and returns the code to hand back. A failure without text also wipes
// the text of the one before.
uint16_t Fail(uint16_t condition, const QString& text = {})
{
    M().nCondition = condition;
    M().strError = text;
    return TWRC_FAILURE;
}

// Also used for answers such as TWRC_CANCEL or TWRC_ENDOFLIST: they are not failures, so the
// condition and text are cleared.
uint16_t Succeed(uint16_t rc = TWRC_SUCCESS)
{
    M().nCondition = TWCC_SUCCESS;
    M().strError.clear();
    return rc;
}

// Replaces the listing and rewinds the enumeration. Ids are positions in the listing, so one given
// out earlier may mean another device afterwards, and asking for the default in the middle of a
// MSG_GETNEXT walk starts that walk again.
void ListDevices()
{
    Manager& m = M();
    m.devices = m.sane ? m.sane->Devices() : std::vector<DeviceInfo>{};
    m.nNext = 0;
}

int IndexOfName(const QString& name)
{
    const auto& d = M().devices;
    for (size_t i = 0; i < d.size(); ++i)
        if (d[i].name == name)
            return static_cast<int>(i);
    return -1;
}

// The default source in the present listing: the one picked last, else the first; -1 none.
int DefaultIndex()
{
    const int picked = IndexOfName(M().strDefault);
    if (picked >= 0)
        return picked;
    return M().devices.empty() ? -1 : 0;
}

// Describes a device to the application. The Id is the index plus one, so the first device gets 1
// and 0 stays free to mean that no device is named. Names are converted to the local 8-bit
// encoding and cut to 33 bytes, so ProductName may be only the start of the SANE name.
void FillIdentity(Identity* id, const DeviceInfo& device, int index)
{
    std::memset(id, 0, sizeof *id);
    id->Id = static_cast<uint32_t>(index + 1);
    id->Version.MajorNum = 1;
    id->Version.MinorNum = 0;
    id->Version.Language = 13;
    id->Version.Country = 1;
    CopyIdentityText(id->Version.Info, "SANE");
    id->ProtocolMajor = 1;
    id->ProtocolMinor = 5;
    id->SupportedGroups = DG_CONTROL_AND_IMAGE;
    CopyIdentityText(id->Manufacturer, device.vendor.toLocal8Bit().constData());
    CopyIdentityText(id->ProductFamily, device.model.toLocal8Bit().constData());
    CopyIdentityText(id->ProductName, device.name.toLocal8Bit().constData());
}

// Posting instead of sending lets the dialog's handler return before the application reacts, which
// matters because the reaction may be to disable the source and so delete the dialog. Qt's queue
// owns the event from here on. With no parent window the application object receives it.
void PostNotice(uint16_t message, unsigned session)
{
    QObject* target = M().parent ? static_cast<QObject*>(M().parent.data()) : QCoreApplication::instance();
    if (target)
        QCoreApplication::postEvent(target, new NoticeEvent(message, session));
}

void CloseDialog()
{
    Manager& m = M();
    // The QPointer is already null if the dialog was destroyed elsewhere, so it is not deleted
    // twice.
    if (m.dialog)
        delete m.dialog.data();
    m.dialog = nullptr;
}

// ---- DG_CONTROL DAT_PARENT ----------------------------------------------------------------

uint16_t OpenManager(Identity* origin, void* data)
{
    Manager& m = M();
    if (m.bOpen)
        return Fail(TWCC_SEQERROR, QStringLiteral("the source manager is open already"));
    // SANE is started in a local holder, so a failure leaves the manager closed and its fields
    // untouched.
    auto sane = std::make_unique<SaneLibrary>();
    if (!sane->IsOk())
        return Fail(TWCC_BUMMER, sane->ErrorText());
    m.sane = std::move(sane);
    m.bOpen = true;
    m.app = *origin;
    // The data argument is the window pointer itself; null means no parent.
    m.managerParent = static_cast<QWidget*>(data);
    // The list starts empty, so MSG_GETNEXT before any listing answers TWRC_ENDOFLIST.
    m.devices.clear();
    return Succeed();
}

uint16_t CloseManager()
{
    Manager& m = M();
    // An open device blocks the close because it must be gone before the SANE holder is released
    // below.
    if (!m.bOpen || m.device)
        return Fail(TWCC_SEQERROR, QStringLiteral("a source is still open"));
    m.devices.clear();
    m.sane.reset();
    m.bOpen = false;
    return Succeed();
}

// ---- DG_CONTROL DAT_IDENTITY --------------------------------------------------------------

uint16_t Identify(uint16_t msg, Identity* id)
{
    Manager& m = M();
    if (!m.bOpen)
        return Fail(TWCC_SEQERROR, QStringLiteral("the source manager is not open"));
    if (!id)
        return Fail(TWCC_BADVALUE);
    switch (msg) {
    case MSG_GETDEFAULT: {
        ListDevices();
        const int i = DefaultIndex();
        if (i < 0)
            return Fail(TWCC_NODS, QStringLiteral("no scanner was found"));
        FillIdentity(id, m.devices[static_cast<size_t>(i)], i);
        return Succeed();
    }
    case MSG_GETFIRST:
        ListDevices();
        [[fallthrough]];
    case MSG_GETNEXT:
        // With two devices the index goes 0, 1, 2: two calls deliver an identity and the third
        // reports the end. Further calls repeat that answer until a new listing rewinds the index.
        if (m.nNext >= m.devices.size())
            return Succeed(TWRC_ENDOFLIST);
        FillIdentity(id, m.devices[m.nNext], static_cast<int>(m.nNext));
        ++m.nNext;
        return Succeed();
    case MSG_USERSELECT: {
        ListDevices();
        SelectSourceDialog dlg(m.devices, DefaultIndex(), m.managerParent);
        const int result = dlg.DoModal();
        // A negative result means that the dialog could not be shown, which is reported as a
        // failure and not as the user's cancel.
        if (result < 0)
            return Fail(TWCC_BUMMER, QStringLiteral("the source selection dialog is missing"));
        if (result != framework::IDOK || dlg.Chosen() < 0 || dlg.Chosen() >= static_cast<int>(m.devices.size()))
            return Succeed(TWRC_CANCEL);
        const DeviceInfo& chosen = m.devices[static_cast<size_t>(dlg.Chosen())];
        // The choice is kept by name because an index would not survive a new listing in another
        // order.
        m.strDefault = chosen.name;
        FillIdentity(id, chosen, dlg.Chosen());
        return Succeed();
    }
    default:
        return Fail(TWCC_BADPROTOCOL);
    }
}

// Finds the device, opens it and fills in *id. The manager's fields for the source are set only
// after the open succeeds, so a failed attempt leaves no half-open source.
uint16_t OpenSource(Identity* id)
{
    Manager& m = M();
    if (!m.bOpen)
        return Fail(TWCC_SEQERROR, QStringLiteral("the source manager is not open"));
    if (m.device)
        return Fail(TWCC_MAXCONNECTIONS, QStringLiteral("a source is open already"));
    if (!id)
        return Fail(TWCC_BADVALUE);

    // Which device: by Id in the last listing, else by name, else the default.
    int index = -1;
    // With two devices listed, Id 2 selects index 1 and the name is not looked at; Id 0 or 3 leads
    // to a new listing and a search by name.
    if (id->Id != 0 && id->Id <= m.devices.size()) {
        index = static_cast<int>(id->Id - 1);
    } else {
        ListDevices();
        // One byte longer than the field, so the name is terminated even if the caller filled the
        // field completely.
        char name[sizeof id->ProductName + 1] = {};
        std::memcpy(name, id->ProductName, sizeof id->ProductName);
        if (name[0]) {
            for (size_t i = 0; i < m.devices.size() && index < 0; ++i) {
                Identity probe;
                // Each candidate goes through the same conversion and cut as the identities given
                // out, so a SANE name longer than 33 bytes still matches. If two share the cut
                // form, the first one wins.
                FillIdentity(&probe, m.devices[i], static_cast<int>(i));
                if (std::strncmp(probe.ProductName, name, sizeof probe.ProductName) == 0)
                    index = static_cast<int>(i);
            }
        } else {
            index = DefaultIndex();
        }
    }
    // A name that matches nothing ends here too; the default is used only when no name was given.
    if (index < 0)
        return Fail(TWCC_NODS, QStringLiteral("no scanner was found"));

    const DeviceInfo info = m.devices[static_cast<size_t>(index)];
    QString error;
    std::unique_ptr<SaneDevice> device = SaneDevice::Open(info.name, &error);
    if (!device)
        return Fail(TWCC_BUMMER, error);
    m.device = std::move(device);
    // The caller gets the full identity back, and later calls to the source must carry its Id.
    FillIdentity(&m.source, info, index);
    *id = m.source;
    m.nState = kSourceOpen;
    return Succeed();
}

uint16_t CloseSource(const Identity* id)
{
    Manager& m = M();
    // The source must be disabled first, since an existing scan dialog holds a reference to the
    // device.
    if (!m.device || m.nState != kSourceOpen)
        return Fail(TWCC_SEQERROR, QStringLiteral("the source is not open, or still enabled"));
    if (!id || id->Id != m.source.Id)
        return Fail(TWCC_BADDEST, QStringLiteral("no such source"));
    m.device.reset();
    m.nState = 0;
    return Succeed();
}

// ---- DG_CONTROL DAT_USERINTERFACE ---------------------------------------------------------

uint16_t Enable(const UserInterface* ui)
{
    Manager& m = M();
    if (m.nState != kSourceOpen)
        return Fail(TWCC_SEQERROR, QStringLiteral("the source is not open, or enabled already"));
    if (!ui)
        return Fail(TWCC_BADVALUE);
    m.ui = *ui;
    m.parent = ui->hParent;
    // The dialog's callback captures this number by value, so its notices carry the enabling they
    // came from even if they are read after a later one has begun.
    const unsigned session = ++m.nSession;
    if (ui->ShowUI) {
        const DeviceInfo info{m.device->Name(), QString::fromLocal8Bit(m.source.Manufacturer),
                              QString::fromLocal8Bit(m.source.ProductFamily), {}};
        auto* dialog = new ScanDialog(*m.device, SelectSourceDialog::DeviceTitle(info), ui->hParent,
                                      [session](uint16_t message) { PostNotice(message, session); });
        // Closing the window must not free it; CloseDialog does that.
        dialog->setAttribute(Qt::WA_DeleteOnClose, false);
        if (ui->ModalUI)
            dialog->setWindowModality(Qt::ApplicationModal);
        if (!dialog->Create()) {
            delete dialog;
            return Fail(TWCC_BUMMER, QStringLiteral("the scan dialog is missing"));
        }
        m.dialog = dialog;
    } else {
        // The notice waits in the queue, so the state below is already set when the application
        // passes it to ProcessEvent.
        PostNotice(MSG_XFERREADY, session);
    }
    m.nState = kSourceEnabled;
    return Succeed();
}

uint16_t Disable()
{
    Manager& m = M();
    // A ready or running transfer has to be ended first, which brings the state back to enabled.
    if (m.nState != kSourceEnabled)
        return Fail(TWCC_SEQERROR, QStringLiteral("the source is not enabled, or transferring"));
    CloseDialog();
    ++m.nSession;  // notices still queued are no longer the source's
    m.nState = kSourceOpen;
    return Succeed();
}

// ---- DG_CONTROL DAT_EVENT -----------------------------------------------------------------

uint16_t ProcessEvent(Event* ev)
{
    Manager& m = M();
    if (!ev)
        return Fail(TWCC_BADVALUE);
    // Cleared before any test, so each answer without an announcement carries MSG_NULL.
    ev->TWMessage = MSG_NULL;
    // The type check is what makes the cast below valid.
    if (m.nState < kSourceEnabled || !ev->pEvent || ev->pEvent->type() != NoticeEvent::EventType())
        return Succeed(TWRC_NOTDSEVENT);
    const auto* notice = static_cast<const NoticeEvent*>(ev->pEvent);
    if (notice->m_session != m.nSession)
        return Succeed(TWRC_NOTDSEVENT);
    // The source's own notice: taken whatever the state, announced only when it still fits.
    if (m.nState == kSourceEnabled && !m.bBusy) {
        ev->TWMessage = notice->m_message;
        // A close request changes no state; the application has to disable the source itself. A
        // ready transfer locks the dialog until EndTransfer unlocks it.
        if (notice->m_message == MSG_XFERREADY) {
            m.nState = kTransferReady;
            if (m.dialog)
                m.dialog->SetScanning(true);
        }
    }
    return Succeed(TWRC_DSEVENT);
}

// ---- DG_CONTROL DAT_PENDINGXFERS ----------------------------------------------------------

uint16_t EndTransfer(uint16_t msg, PendingXfers* pending)
{
    Manager& m = M();
    // MSG_ENDXFER fits before or after the page was read, while the other message, MSG_RESET, is
    // accepted only before.
    const bool allowed = msg == MSG_ENDXFER ? (m.nState == kTransferReady || m.nState == kTransferring)
                                            : m.nState == kTransferReady;
    if (!allowed)
        return Fail(TWCC_SEQERROR, QStringLiteral("no transfer to end"));
    // Every page is one transfer: the user asks for the next one in the dialog.
    if (pending)
        *pending = PendingXfers{0, 0};
    m.nState = kSourceEnabled;
    if (m.dialog) {
        m.dialog->SetScanning(false);
    } else {
        // Without a dialog the source's work is done once its page is: it asks to be closed.
        PostNotice(MSG_CLOSEDSREQ, m.nSession);
    }
    return Succeed();
}

// ---- DG_IMAGE DAT_IMAGENATIVEXFER ---------------------------------------------------------

uint16_t NativeTransferGet(NativeTransfer* xfer)
{
    Manager& m = M();
    if (m.nState != kTransferReady)
        return Fail(TWCC_SEQERROR, QStringLiteral("no transfer is ready"));
    if (!xfer || !xfer->pDib)
        return Fail(TWCC_BADVALUE);
    // Emptied first, so a failed or cancelled transfer does not leave an earlier bitmap with the
    // caller.
    xfer->pDib->clear();

    // ReadPage calls the pump on this thread, and the pump may let the application call in again.
    // The flag makes SourceManagerEntry turn away everything but events and status until the read
    // returns.
    m.bBusy = true;
    Raster page;
    QString error;
    const SaneDevice::ReadResult result = m.device->ReadPage(&page, xfer->pump, &error);
    m.bBusy = false;

    switch (result) {
    case SaneDevice::ReadResult::Cancelled:
        // A cancelled page still counts as a transfer, so the application must end it before the
        // next one.
        m.nState = kTransferring;
        return Succeed(TWRC_CANCEL);
    case SaneDevice::ReadResult::Failed:
        return Fail(TWCC_BUMMER, error);
    case SaneDevice::ReadResult::Done:
        break;
    }
    QByteArray dib = MakePackedDib(page, &error);
    page = Raster{};  // the raw page is not needed beside its bitmap
    // An empty result is how MakePackedDib reports failure here; the reason is in error.
    if (dib.isEmpty())
        return Fail(TWCC_LOWMEMORY, error);
    *xfer->pDib = std::move(dib);
    m.nState = kTransferring;
    return Succeed(TWRC_XFERDONE);
}

// Tells calls that must name the open source from those for the manager. DAT_IDENTITY is left out
// because opening a source has to work while none is open; CloseSource checks the identity itself.
bool IsSourceCall(uint32_t dg, uint16_t dat, uint16_t msg)
{
    if (dg == DG_IMAGE)
        return true;
    return dat == DAT_USERINTERFACE || dat == DAT_EVENT || dat == DAT_PENDINGXFERS;
}

}  // namespace

// Copies at most 33 bytes into a zeroed field, so the text is always terminated and no old bytes
// remain behind it. Null gives an empty field.
void CopyIdentityText(char (&field)[34], const char* text)
{
    std::memset(field, 0, sizeof field);
    if (text)
        std::strncpy(field, text, sizeof field - 1);
}

// Empty after a call that succeeded, so it has to be read before the next one.
QString SourceManagerErrorText()
{
    return M().strError;
}

// Checks what is common to the calls, then picks the handler. The order counts: status first, then
// the busy test, then the check of the source, so handlers for the source can rely on an open
// device.
uint16_t SourceManagerEntry(Identity* origin, Identity* dest, uint32_t dg, uint16_t dat, uint16_t msg, void* data)
{
    Manager& m = M();
    if (!origin)
        return Fail(TWCC_BADVALUE, QStringLiteral("no application identity"));
    // Answered without Fail or Succeed, so reading the condition does not change it and it can be
    // read again, even while a page is being read.
    if (dg == DG_CONTROL && dat == DAT_STATUS && msg == MSG_GET) {
        if (auto* status = static_cast<Status*>(data))
            *status = Status{m.nCondition, 0};
        return TWRC_SUCCESS;
    }
    // While a page is read only events reach the source.
    if (m.bBusy && !(dg == DG_CONTROL && dat == DAT_EVENT))
        return Fail(TWCC_SEQERROR, QStringLiteral("the source is reading a page"));
    if (IsSourceCall(dg, dat, msg)) {
        // This covers DAT_EVENT as well: without an open source an event is refused as a sequence
        // error, not answered with TWRC_NOTDSEVENT.
        if (!m.device)
            return Fail(TWCC_SEQERROR, QStringLiteral("no source is open"));
        if (!dest || dest->Id != m.source.Id)
            return Fail(TWCC_BADDEST, QStringLiteral("no such source"));
    }

    if (dg == DG_IMAGE) {
        if (dat == DAT_IMAGENATIVEXFER && msg == MSG_GET)
            return NativeTransferGet(static_cast<NativeTransfer*>(data));
        return Fail(TWCC_BADPROTOCOL);
    }
    if (dg != DG_CONTROL)
        return Fail(TWCC_BADPROTOCOL);

    switch (dat) {
    case DAT_PARENT:
        if (msg == MSG_OPENDSM)
            return OpenManager(origin, data);
        if (msg == MSG_CLOSEDSM)
            return CloseManager();
        break;
    case DAT_IDENTITY:
        if (msg == MSG_OPENDS)
            return OpenSource(static_cast<Identity*>(data));
        if (msg == MSG_CLOSEDS)
            return CloseSource(static_cast<const Identity*>(data));
        // Other messages go on to Identify, which rejects those it does not know.
        return Identify(msg, static_cast<Identity*>(data));
    case DAT_USERINTERFACE:
        if (msg == MSG_ENABLEDS)
            return Enable(static_cast<const UserInterface*>(data));
        if (msg == MSG_DISABLEDS)
            return Disable();
        break;
    case DAT_EVENT:
        if (msg == MSG_PROCESSEVENT)
            return ProcessEvent(static_cast<Event*>(data));
        break;
    case DAT_PENDINGXFERS:
        if (msg == MSG_ENDXFER || msg == MSG_RESET)
            return EndTransfer(msg, static_cast<PendingXfers*>(data));
        break;
    default:
        break;
    }
    // Reached by an unknown data type and by a known one with a message it does not support.
    return Fail(TWCC_BADPROTOCOL);
}

}  // namespace platform::scanner
