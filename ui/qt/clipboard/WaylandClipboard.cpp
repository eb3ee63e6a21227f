#include "WaylandClipboard.h"

#include "InputDropper.h"

#include <QClipboard>
#include <QEventLoop>
#include <QGuiApplication>

#include <optional>

#if WORDBENCH_WAYLAND_DATA_CONTROL

#include <QCoreApplication>
#include <QObject>
#include <QSocketNotifier>

#include <wayland-client.h>
#include <wlr-data-control-unstable-v1-client-protocol.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <unistd.h>

namespace {

// The type every text reader asks for first, and the older names that X11
// programs under the compositor's X server ask for.
constexpr const char* TextTypes[] = {"text/plain;charset=utf-8", "text/plain", "UTF8_STRING", "TEXT", "STRING"};

// A file descriptor closed with its owner.
class Descriptor {
public:
    explicit Descriptor(int fd = -1) : Fd(fd) { }
    ~Descriptor() { Reset(); }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int Get() const { return Fd; }
    void Reset()
    {
        if (Fd >= 0)
            close(Fd);
        Fd = -1;
    }

private:
    int Fd;
};

// SIGPIPE held back while it lives, and one raised meanwhile taken away: a
// reader that closes its end before the text is written would otherwise end
// the program.
class SigpipeHeld {
public:
    SigpipeHeld()
    {
        sigemptyset(&Pipe);
        sigaddset(&Pipe, SIGPIPE);
        sigset_t pending;
        sigpending(&pending);
        AlreadyPending = sigismember(&pending, SIGPIPE) == 1;
        pthread_sigmask(SIG_BLOCK, &Pipe, &Before);
    }
    ~SigpipeHeld()
    {
        if (!AlreadyPending) {
            const timespec none{0, 0};
            while (sigtimedwait(&Pipe, nullptr, &none) == SIGPIPE) { }
        }
        pthread_sigmask(SIG_SETMASK, &Before, nullptr);
    }
    SigpipeHeld(const SigpipeHeld&) = delete;
    SigpipeHeld& operator=(const SigpipeHeld&) = delete;

private:
    sigset_t Pipe;
    sigset_t Before;
    bool AlreadyPending;
};

// What the compositor offers as the selection, with the types it offers it in.
struct Offer {
    explicit Offer(zwlr_data_control_offer_v1* proxy) : Proxy(proxy) { }
    ~Offer() { zwlr_data_control_offer_v1_destroy(Proxy); }
    Offer(const Offer&) = delete;
    Offer& operator=(const Offer&) = delete;
    zwlr_data_control_offer_v1* const Proxy;
    std::vector<std::string> Types;
};

// The program's connection for data control, made at its first copy on
// Wayland and kept while the program runs: the selection it sets is served
// from it, through Qt's event loop, whenever another program pastes.
class DataControl final : public QObject {
public:
    // Nothing when the compositor cannot be reached or offers no data control.
    static DataControl* Instance();
    ~DataControl() override;

    bool Copy(const QByteArray& text, int milliseconds);

private:
    DataControl() = default;
    bool Connect();
    // Events read and handled, waiting at most MILLISECONDS for some; false
    // when the connection is broken.
    bool Dispatch(int milliseconds);
    std::optional<QByteArray> ReadSelection(int milliseconds);
    void DropSource();

    static void OnGlobal(void* data, wl_registry*, uint32_t name, const char* interface, uint32_t version);
    static void OnGlobalRemove(void*, wl_registry*, uint32_t) { }
    static void OnDataOffer(void* data, zwlr_data_control_device_v1*, zwlr_data_control_offer_v1* offer);
    static void OnSelection(void* data, zwlr_data_control_device_v1*, zwlr_data_control_offer_v1* offer);
    static void OnPrimarySelection(void* data, zwlr_data_control_device_v1*, zwlr_data_control_offer_v1* offer);
    static void OnFinished(void* data, zwlr_data_control_device_v1*);
    static void OnOfferType(void* data, zwlr_data_control_offer_v1*, const char* type);
    static void OnSend(void* data, zwlr_data_control_source_v1*, const char* type, int32_t fd);
    static void OnCancelled(void* data, zwlr_data_control_source_v1* source);

    static constexpr wl_registry_listener RegistryListener{OnGlobal, OnGlobalRemove};
    static constexpr zwlr_data_control_device_v1_listener DeviceListener{OnDataOffer, OnSelection, OnFinished,
                                                                         OnPrimarySelection};
    static constexpr zwlr_data_control_offer_v1_listener OfferListener{OnOfferType};
    static constexpr zwlr_data_control_source_v1_listener SourceListener{OnSend, OnCancelled};

    wl_display* Display = nullptr;
    wl_registry* Registry = nullptr;
    wl_seat* Seat = nullptr;
    zwlr_data_control_manager_v1* Manager = nullptr;
    zwlr_data_control_device_v1* Device = nullptr;
    QSocketNotifier* Notifier = nullptr;
    // Announced, not yet named as the selection.
    std::vector<std::unique_ptr<Offer>> Announced;
    std::unique_ptr<Offer> Selection;
    zwlr_data_control_source_v1* Source = nullptr;
    QByteArray SourceText;
};

// Whether the program was started with WAYLAND_SOCKET, as a compositor starts
// the programs it launches: Qt's connection, and so the window, is then on
// the socket it names, while WAYLAND_DISPLAY may name another session's
// compositor. libwayland takes the variable out of the environment as it
// connects; the environment the program was started with still holds it.
bool StartedOnAGivenSocket()
{
    std::ifstream environment("/proc/self/environ", std::ios::binary);
    std::string entry;
    while (std::getline(environment, entry, '\0')) {
        if (entry.rfind("WAYLAND_SOCKET=", 0) == 0)
            return true;
    }
    return false;
}

DataControl* DataControl::Instance()
{
    // Asked once: a compositor does not gain data control while it runs.
    static DataControl* const instance = [] {
        // A connection of the program's own reaches the window's compositor
        // only through WAYLAND_DISPLAY. Qt 6.4 gives its own connection away
        // only through its private API: on a given socket, no data control.
        if (StartedOnAGivenSocket())
            return static_cast<DataControl*>(nullptr);
        auto* made = new DataControl;
        if (made->Connect()) {
            made->setParent(QCoreApplication::instance());
            return made;
        }
        delete made;
        return static_cast<DataControl*>(nullptr);
    }();
    return instance;
}

DataControl::~DataControl()
{
    delete Notifier;
    Announced.clear();
    Selection.reset();
    if (Source != nullptr)
        zwlr_data_control_source_v1_destroy(Source);
    if (Device != nullptr)
        zwlr_data_control_device_v1_destroy(Device);
    if (Manager != nullptr)
        zwlr_data_control_manager_v1_destroy(Manager);
    if (Seat != nullptr)
        wl_seat_destroy(Seat);
    if (Registry != nullptr)
        wl_registry_destroy(Registry);
    if (Display != nullptr)
        wl_display_disconnect(Display);
}

bool DataControl::Connect()
{
    // The compositor Qt is connected to, named as Qt found it: not started
    // on a given socket, Qt connected through WAYLAND_DISPLAY too.
    Display = wl_display_connect(nullptr);
    if (Display == nullptr)
        return false;
    Registry = wl_display_get_registry(Display);
    wl_registry_add_listener(Registry, &RegistryListener, this);
    if (wl_display_roundtrip(Display) < 0 || Manager == nullptr || Seat == nullptr)
        return false;
    Device = zwlr_data_control_manager_v1_get_data_device(Manager, Seat);
    zwlr_data_control_device_v1_add_listener(Device, &DeviceListener, this);
    // The current selection comes at once.
    if (wl_display_roundtrip(Display) < 0 || Device == nullptr)
        return false;
    Notifier = new QSocketNotifier(wl_display_get_fd(Display), QSocketNotifier::Read);
    QObject::connect(Notifier, &QSocketNotifier::activated, [this] {
        if (!Dispatch(0))
            Notifier->setEnabled(false);
    });
    return true;
}

void DataControl::OnGlobal(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t version)
{
    auto* self = static_cast<DataControl*>(data);
    // Version 1 is all that is used: no primary selection.
    if (std::strcmp(interface, zwlr_data_control_manager_v1_interface.name) == 0 && self->Manager == nullptr)
        self->Manager = static_cast<zwlr_data_control_manager_v1*>(
            wl_registry_bind(registry, name, &zwlr_data_control_manager_v1_interface, 1));
    // The first seat is the one Qt's windows are on.
    else if (std::strcmp(interface, wl_seat_interface.name) == 0 && self->Seat == nullptr && version >= 1)
        self->Seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
}

void DataControl::OnDataOffer(void* data, zwlr_data_control_device_v1*, zwlr_data_control_offer_v1* proxy)
{
    auto* self = static_cast<DataControl*>(data);
    self->Announced.push_back(std::make_unique<Offer>(proxy));
    zwlr_data_control_offer_v1_add_listener(proxy, &OfferListener, self->Announced.back().get());
}

void DataControl::OnOfferType(void* data, zwlr_data_control_offer_v1*, const char* type)
{
    static_cast<Offer*>(data)->Types.emplace_back(type);
}

void DataControl::OnSelection(void* data, zwlr_data_control_device_v1*, zwlr_data_control_offer_v1* proxy)
{
    auto* self = static_cast<DataControl*>(data);
    self->Selection.reset();
    const auto named = std::find_if(self->Announced.begin(), self->Announced.end(),
                                    [proxy](const auto& offer) { return offer->Proxy == proxy; });
    if (named != self->Announced.end()) {
        self->Selection = std::move(*named);
        self->Announced.erase(named);
    }
}

void DataControl::OnPrimarySelection(void* data, zwlr_data_control_device_v1*, zwlr_data_control_offer_v1* proxy)
{
    // Not asked for; let go of it should it come.
    auto* self = static_cast<DataControl*>(data);
    std::erase_if(self->Announced, [proxy](const auto& offer) { return offer->Proxy == proxy; });
}

void DataControl::OnFinished(void* data, zwlr_data_control_device_v1* device)
{
    // The seat is gone: no more copies through it.
    auto* self = static_cast<DataControl*>(data);
    zwlr_data_control_device_v1_destroy(device);
    self->Device = nullptr;
    self->Selection.reset();
}

void DataControl::OnSend(void* data, zwlr_data_control_source_v1*, const char*, int32_t fd)
{
    // Every type offered is the same text. A reader that stops reading only
    // loses its own copy: the write does not wait for it.
    auto* self = static_cast<DataControl*>(data);
    const Descriptor target(fd);
    const SigpipeHeld held;
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    const char* next = self->SourceText.constData();
    qsizetype left = self->SourceText.size();
    while (left > 0) {
        const ssize_t written = write(fd, next, static_cast<size_t>(left));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            break;
        next += written;
        left -= written;
    }
}

void DataControl::OnCancelled(void* data, zwlr_data_control_source_v1* source)
{
    // Another program copied.
    auto* self = static_cast<DataControl*>(data);
    zwlr_data_control_source_v1_destroy(source);
    if (self->Source == source)
        self->Source = nullptr;
}

void DataControl::DropSource()
{
    if (Source != nullptr)
        zwlr_data_control_source_v1_destroy(Source);
    Source = nullptr;
}

bool DataControl::Dispatch(int milliseconds)
{
    while (wl_display_prepare_read(Display) != 0) {
        if (wl_display_dispatch_pending(Display) < 0)
            return false;
    }
    if (wl_display_flush(Display) < 0 && errno != EAGAIN) {
        wl_display_cancel_read(Display);
        return false;
    }
    pollfd ready{wl_display_get_fd(Display), POLLIN, 0};
    if (poll(&ready, 1, milliseconds) <= 0) {
        wl_display_cancel_read(Display);
        return wl_display_get_error(Display) == 0;
    }
    if (wl_display_read_events(Display) < 0)
        return false;
    return wl_display_dispatch_pending(Display) >= 0 && wl_display_flush(Display) >= 0;
}

std::optional<QByteArray> DataControl::ReadSelection(int milliseconds)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    if (Selection == nullptr)
        return std::nullopt;
    const auto& types = Selection->Types;
    const auto type = std::find(types.begin(), types.end(), TextTypes[0]);
    if (type == types.end())
        return std::nullopt;
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0)
        return std::nullopt;
    Descriptor reading(ends[0]);
    Descriptor writing(ends[1]);
    zwlr_data_control_offer_v1_receive(Selection->Proxy, type->c_str(), writing.Get());
    if (wl_display_flush(Display) < 0)
        return std::nullopt;
    // The holder writes into its own copy of the descriptor.
    writing.Reset();
    QByteArray text;
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0)
            return std::nullopt;
        // The holder may be this program: its requests are served meanwhile.
        while (wl_display_prepare_read(Display) != 0)
            if (wl_display_dispatch_pending(Display) < 0)
                return std::nullopt;
        wl_display_flush(Display);
        pollfd ready[2]{{reading.Get(), POLLIN, 0}, {wl_display_get_fd(Display), POLLIN, 0}};
        if (poll(ready, 2, static_cast<int>(left)) < 0 && errno != EINTR) {
            wl_display_cancel_read(Display);
            return std::nullopt;
        }
        if ((ready[1].revents & POLLIN) != 0) {
            if (wl_display_read_events(Display) < 0 || wl_display_dispatch_pending(Display) < 0)
                return std::nullopt;
        } else {
            wl_display_cancel_read(Display);
        }
        if ((ready[0].revents & (POLLIN | POLLHUP)) != 0) {
            char chunk[4096];
            const ssize_t got = read(reading.Get(), chunk, sizeof chunk);
            if (got == 0)
                return text;
            if (got < 0 && errno != EINTR && errno != EAGAIN)
                return std::nullopt;
            if (got > 0)
                text.append(chunk, got);
        }
    }
}

bool DataControl::Copy(const QByteArray& text, int milliseconds)
{
    if (Device == nullptr || wl_display_get_error(Display) != 0)
        return false;
    DropSource();
    SourceText = text;
    Source = zwlr_data_control_manager_v1_create_data_source(Manager);
    zwlr_data_control_source_v1_add_listener(Source, &SourceListener, this);
    for (const char* type : TextTypes)
        zwlr_data_control_source_v1_offer(Source, type);
    zwlr_data_control_device_v1_set_selection(Device, Source);
    // The compositor names the new selection to every data-control device
    // before it answers the round trip; then what it offers is read back,
    // which is this program's text only while the selection is still ours.
    if (wl_display_roundtrip(Display) < 0 || Source == nullptr)
        return false;
    const std::optional<QByteArray> offered = ReadSelection(milliseconds);
    return offered.has_value() && *offered == text && Source != nullptr;
}

// TEXT made the selection through data control, then read back from the
// compositor's current selection within MILLISECONDS: whether what the
// compositor offers is TEXT (another program's copy winning, or a holder
// that does not answer, is no). Nothing when the compositor offers no data
// control.
std::optional<bool> CopyThroughDataControl(const QByteArray& text, int milliseconds)
{
    DataControl* const control = DataControl::Instance();
    if (control == nullptr)
        return std::nullopt;
    return control->Copy(text, milliseconds);
}

} // namespace

#else

namespace {

std::optional<bool> CopyThroughDataControl(const QByteArray&, int)
{
    return std::nullopt;
}

} // namespace

#endif

namespace {

// Whether the Wayland compositor took the selection just set through Qt. It
// refuses one set on an input older than the current selection's, as when a
// screen reader presses the button (no new key or click reaches the program)
// after another program copied, or on no input at all, and tells the program
// nothing; Qt goes on serving its own text and reading it back from itself.
// A selection taken is announced to the client with the keyboard focus
// (wl_data_device.selection, which Qt passes on as QClipboard::changed):
// that announcement is awaited. Without the focus none comes, and nothing
// else the compositor offers a client of Qt's tells what the clipboard
// holds.
bool CompositorTookSelection(QClipboard& clipboard, int milliseconds)
{
    if (QGuiApplication::focusWindow() == nullptr)
        return false;
    QEventLoop loop;
    bool announced = false;
    QObject::connect(&clipboard, &QClipboard::changed, &loop, [&](QClipboard::Mode mode) {
        if (mode == QClipboard::Clipboard) {
            announced = true;
            loop.quit();
        }
    });
    WaitWithEvents(milliseconds, loop, [&] { return announced; });
    // Another program may have taken it since: then the source is cancelled.
    return announced && clipboard.ownsClipboard();
}

} // namespace

CopyOutcome WaylandClipboard::Copy(const QString& text, const ClipboardPlacing& place)
{
    // Through data control the copy needs neither a key nor a click, nor the
    // focus to be confirmed; Qt's clipboard is left out of it, so that its
    // own selection cannot replace the report afterwards.
    if (const std::optional<bool> copied = CopyThroughDataControl(text.toUtf8(), ReadBackMilliseconds))
        return *copied ? CopyOutcome::Copied : CopyOutcome::Refused;
    QClipboard& clipboard = PlaceThroughQt(text, place);
    // A copy that cannot be confirmed counts as not taken.
    if (!CompositorTookSelection(clipboard, ReadBackMilliseconds) || clipboard.text() != text)
        return CopyOutcome::Unconfirmed;
    return CopyOutcome::Copied;
}
