#include "SessionBuses.h"

#include "DisplayOptions.h"

#include <dbus/dbus.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

enum class Buses { Answer, SessionSilent, AccessibilitySilent };

constexpr char AccessibilityService[] = "org.a11y.Bus";
constexpr char AccessibilityPath[] = "/org/a11y/bus";

struct ConnectionClose {
    void operator()(DBusConnection* connection) const
    {
        dbus_connection_close(connection);
        dbus_connection_unref(connection);
    }
};
using Connection = std::unique_ptr<DBusConnection, ConnectionClose>;

struct MessageUnref {
    void operator()(DBusMessage* message) const { dbus_message_unref(message); }
};
using Message = std::unique_ptr<DBusMessage, MessageUnref>;

// One question of the probe, and whether and how it was answered.
enum class Answer { Reply, Error, Silent };

// What the probe found, shared with its thread, which is left behind should
// a bus hold it past the deadline: then the bus it was asking is the silent
// one.
struct Outcome {
    std::mutex Mutex;
    std::condition_variable Done;
    bool Finished = false;
    Buses Asking = Buses::SessionSilent;
    Buses Found = Buses::Answer;
};

class Probe {
public:
    Probe(Clock::time_point deadline, Outcome& outcome) : Deadline(deadline), Shared(outcome) { }

    void Asking(Buses silentIfNoAnswer) const
    {
        const std::lock_guard lock(Shared.Mutex);
        Shared.Asking = silentIfNoAnswer;
    }

    int MillisecondsLeft() const
    {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(Deadline - Clock::now()).count();
        return left > 0 ? static_cast<int>(left) : 1;
    }

    // CALL's reply, within the deadline. No reply in time is a bus that does
    // not answer; an error is one that does, and Qt takes it as no screen
    // reader.
    Answer Ask(DBusConnection* connection, DBusMessage* call, Message& reply) const
    {
        DBusError error;
        dbus_error_init(&error);
        reply.reset(dbus_connection_send_with_reply_and_block(connection, call, MillisecondsLeft(), &error));
        Answer answer = Answer::Reply;
        if (reply == nullptr)
            answer = dbus_error_has_name(&error, DBUS_ERROR_NO_REPLY) || dbus_error_has_name(&error, DBUS_ERROR_TIMEOUT)
                         ? Answer::Silent
                         : Answer::Error;
        dbus_error_free(&error);
        return answer;
    }

    // A connection to the bus at ADDRESS that has said hello; none, and
    // whether it was silence, otherwise.
    Answer Open(const char* address, Connection& connection) const
    {
        DBusError error;
        dbus_error_init(&error);
        connection.reset(dbus_connection_open_private(address, &error));
        dbus_error_free(&error);
        if (connection == nullptr)
            return Answer::Error;
        dbus_connection_set_exit_on_disconnect(connection.get(), false);
        const Message hello(
            dbus_message_new_method_call(DBUS_SERVICE_DBUS, DBUS_PATH_DBUS, DBUS_INTERFACE_DBUS, "Hello"));
        Message reply(nullptr);
        return Ask(connection.get(), hello.get(), reply);
    }

    // VALUE made true when the boolean property NAME of the accessibility
    // service's Status is.
    Answer StatusFlag(DBusConnection* bus, const char* name, bool& value) const
    {
        const Message call(
            dbus_message_new_method_call(AccessibilityService, AccessibilityPath, DBUS_INTERFACE_PROPERTIES, "Get"));
        const char* interface = "org.a11y.Status";
        dbus_message_append_args(call.get(), DBUS_TYPE_STRING, &interface, DBUS_TYPE_STRING, &name, DBUS_TYPE_INVALID);
        Message reply(nullptr);
        const Answer answer = Ask(bus, call.get(), reply);
        if (answer != Answer::Reply)
            return answer;
        DBusMessageIter iter;
        DBusMessageIter variant;
        if (dbus_message_iter_init(reply.get(), &iter) && dbus_message_iter_get_arg_type(&iter) == DBUS_TYPE_VARIANT) {
            dbus_message_iter_recurse(&iter, &variant);
            if (dbus_message_iter_get_arg_type(&variant) == DBUS_TYPE_BOOLEAN) {
                dbus_bool_t flag = false;
                dbus_message_iter_get_basic(&variant, &flag);
                value = value || flag;
            }
        }
        return answer;
    }

    // The questions Qt's bridge asks before the window shows, in its order.
    Buses Run() const
    {
        // Named outright, the accessibility bus is all Qt asks.
        if (IsSetInEnvironment("AT_SPI_BUS_ADDRESS"))
            return AccessibilityBusAt(std::getenv("AT_SPI_BUS_ADDRESS"));
        Connection session(nullptr);
        const Answer opened = Open(std::getenv("DBUS_SESSION_BUS_ADDRESS"), session);
        if (opened != Answer::Reply)
            return opened == Answer::Silent ? Buses::SessionSilent : Buses::Answer;

        // As Qt asks: is the accessibility service there, is it on, where is
        // its bus?
        const Message has(
            dbus_message_new_method_call(DBUS_SERVICE_DBUS, DBUS_PATH_DBUS, DBUS_INTERFACE_DBUS, "NameHasOwner"));
        const char* service = AccessibilityService;
        dbus_message_append_args(has.get(), DBUS_TYPE_STRING, &service, DBUS_TYPE_INVALID);
        Message owned(nullptr);
        const Answer asked = Ask(session.get(), has.get(), owned);
        if (asked != Answer::Reply)
            return asked == Answer::Silent ? Buses::SessionSilent : Buses::Answer;
        dbus_bool_t hasOwner = false;
        if (!dbus_message_get_args(owned.get(), nullptr, DBUS_TYPE_BOOLEAN, &hasOwner, DBUS_TYPE_INVALID) || !hasOwner)
            return Buses::Answer;

        Asking(Buses::AccessibilitySilent);
        bool enabled = std::getenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON") != nullptr;
        for (const char* flag : {"ScreenReaderEnabled", "IsEnabled"}) {
            if (StatusFlag(session.get(), flag, enabled) == Answer::Silent)
                return Buses::AccessibilitySilent;
        }
        if (!enabled)
            return Buses::Answer;

        const Message where(
            dbus_message_new_method_call(AccessibilityService, AccessibilityPath, "org.a11y.Bus", "GetAddress"));
        Message address(nullptr);
        const Answer told = Ask(session.get(), where.get(), address);
        if (told != Answer::Reply)
            return told == Answer::Silent ? Buses::AccessibilitySilent : Buses::Answer;
        const char* text = nullptr;
        if (!dbus_message_get_args(address.get(), nullptr, DBUS_TYPE_STRING, &text, DBUS_TYPE_INVALID))
            return Buses::Answer;
        return AccessibilityBusAt(text);
    }

    // Whether the accessibility bus at ADDRESS answers a hello.
    Buses AccessibilityBusAt(const char* address) const
    {
        Asking(Buses::AccessibilitySilent);
        Connection accessibility(nullptr);
        return Open(address, accessibility) == Answer::Silent ? Buses::AccessibilitySilent : Buses::Answer;
    }

private:
    Clock::time_point Deadline;
    Outcome& Shared;
};

// QUESTION asked of the buses in a thread of its own, for at most the time
// they are given.
Buses AskTheBuses(std::function<Buses(const Probe&)> question)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(BusAnswerMilliseconds);
    auto outcome = std::make_shared<Outcome>();
    std::thread([outcome, deadline, question = std::move(question)] {
        const Buses found = question(Probe(deadline, *outcome));
        const std::lock_guard lock(outcome->Mutex);
        outcome->Found = found;
        outcome->Finished = true;
        outcome->Done.notify_all();
    }).detach();
    std::unique_lock lock(outcome->Mutex);
    // A little past the deadline, for the probe's own calls to give up.
    if (!outcome->Done.wait_until(lock, deadline + std::chrono::milliseconds(500), [&] { return outcome->Finished; }))
        return outcome->Asking;
    return outcome->Found;
}

// Qt given no session bus, and so no screen-reader bridge; the line that
// warns of it.
std::string WithoutTheBuses(const std::string& silentBus)
{
    // An address of no transport at all: Qt's bridge finds no bus at once.
    setenv("DBUS_SESSION_BUS_ADDRESS", "none:", 1);
    unsetenv("AT_SPI_BUS_ADDRESS");
    return "wordbench: " + silentBus + " did not answer within " + std::to_string(BusAnswerMilliseconds / 1000)
           + " s; screen readers cannot see the window.\n";
}

} // namespace

std::string KeepSilentBusesFromTheWindow()
{
    const bool accessibilityNamed = IsSetInEnvironment("AT_SPI_BUS_ADDRESS");
    if (!accessibilityNamed && !IsSetInEnvironment("DBUS_SESSION_BUS_ADDRESS"))
        return {};
    const Buses found = AskTheBuses([](const Probe& probe) { return probe.Run(); });
    if (found == Buses::Answer)
        return {};
    if (found == Buses::SessionSilent)
        return WithoutTheBuses("the session bus (DBUS_SESSION_BUS_ADDRESS)");
    return WithoutTheBuses(accessibilityNamed ? "the accessibility bus (AT_SPI_BUS_ADDRESS)" : "the accessibility bus");
}

std::string KeepASilentDisplayAccessibilityBusFromTheWindow(const std::string& address)
{
    // Qt reads the display's word only with a session bus to go by, and not
    // when AT_SPI_BUS_ADDRESS names the bus.
    const char* session = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (address.empty() || IsSetInEnvironment("AT_SPI_BUS_ADDRESS") || session == nullptr
        || std::string_view(session) == "none:")
        return {};
    const Buses found = AskTheBuses(
        [address](const Probe& probe) { return probe.AccessibilityBusAt(address.c_str()); });
    return found == Buses::Answer ? std::string()
                                  : WithoutTheBuses("the accessibility bus the X display names (AT_SPI_BUS)");
}
