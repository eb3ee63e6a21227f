#include "Progress.h"

#include "Flags.h"
#include "Model.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <csignal>

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <sys/ioctl.h>
#include <unistd.h>
#endif

namespace {

// The line as it stands on the terminal, for an interrupt to take away: a
// run stopped with Ctrl-C would otherwise leave it behind the shell's prompt.
// Only what a signal handler may touch: the width, and blanks written raw.
volatile std::sig_atomic_t WidthShown = 0;
std::array<char, 512> Blanks;

void EraseShown()
{
    const std::sig_atomic_t shown = WidthShown;
    const std::size_t width = std::min(static_cast<std::size_t>(shown > 0 ? shown : 0), Blanks.size() - 2);
    if (width == 0)
        return;
    Blanks[0] = '\r';
    Blanks[width + 1] = '\r';
#ifdef _WIN32
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_ERROR_HANDLE), Blanks.data(), static_cast<DWORD>(width + 2), &written, nullptr);
#else
    [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, Blanks.data(), width + 2);
#endif
    Blanks[width + 1] = ' ';
}

#ifdef _WIN32
// Called on a thread of its own; the default handler then ends the program.
BOOL WINAPI Interrupted(DWORD)
{
    EraseShown();
    return FALSE;
}
#else
void Interrupted(int signal)
{
    EraseShown();
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}
#endif

void EraseOnInterrupt()
{
    Blanks.fill(' ');
#ifdef _WIN32
    SetConsoleCtrlHandler(Interrupted, TRUE);
#else
    for (const int signal : {SIGINT, SIGTERM, SIGHUP})
        std::signal(signal, Interrupted);
#endif
}

std::string Left(double seconds)
{
    char text[48];
    if (seconds < 90)
        std::snprintf(text, sizeof text, "about %.0f s left", std::max(1.0, std::round(seconds)));
    else
        std::snprintf(text, sizeof text, "about %.0f min left", std::round(seconds / 60));
    return text;
}

// The columns of the terminal out is, 0 when it does not say. Asked at every
// line, as a window can be made narrower during a run.
std::size_t Columns(std::FILE* out)
{
#ifdef _WIN32
    CONSOLE_SCREEN_BUFFER_INFO console;
    const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(out)));
    if (handle == INVALID_HANDLE_VALUE || !GetConsoleScreenBufferInfo(handle, &console) || console.dwSize.X <= 0)
        return 0;
    return static_cast<std::size_t>(console.dwSize.X);
#else
    winsize size{};
    if (ioctl(fileno(out), TIOCGWINSZ, &size) != 0)
        return 0;
    return size.ws_col;
#endif
}

} // namespace

Progress::Progress(std::FILE* out, int repetitions, double minTime, const Filter& filter)
    : Out(out), Repetitions(repetitions), MinTime(minTime), Selection(filter), Started(std::chrono::steady_clock::now())
{
    EraseOnInterrupt();
}

Progress::Loop Progress::Add(const ComparisonLoops& comparison, const LoopNames& loop)
{
    LoopProgress tracked;
    tracked.Said = std::string(comparison.Compared->Name) + ", "
        + (&loop == &comparison.Empty ? std::string("empty loop") : loop.Routine);
    tracked.Runs = Selection.Selects(loop.Name);
    Loops.push_back(std::move(tracked));
    return Loops.size() - 1;
}

void Progress::Ended(Loop loop, double seconds)
{
    LoopProgress& tracked = Loops.at(loop);
    // A run shorter than a repetition is the library finding how many
    // iterations make one, except in the later rounds, which are told.
    if ((seconds < MinTime && LookNumber <= 1) || tracked.Repetitions >= Repetitions)
        return;
    ++tracked.Repetitions;
    ++Done;
    const auto now = std::chrono::steady_clock::now();
    // A few times a second is enough to read, and costs nothing measured.
    if (AnyShown && now - Shown < std::chrono::milliseconds(200))
        return;
    Shown = now;
    AnyShown = true;
    Show(tracked);
}

void Progress::Show(const LoopProgress& last)
{
    const auto runs = std::count_if(Loops.begin(), Loops.end(), [](const LoopProgress& t) { return t.Runs; });
    const int total = std::max(Done, static_cast<int>(runs) * Repetitions);
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - Started).count();
    const std::string count = std::to_string(Done) + " of " + std::to_string(total);
    const std::string left = Done < total ? Left(elapsed * (total - Done) / Done) : "judging";
    const std::string comparison = last.Said.substr(0, last.Said.find(','));
    std::vector<std::string> forms = {last.Said + ": " + count + " repetitions done, " + left,
                                      comparison + ": " + count + " repetitions done, " + left,
                                      comparison + ": " + count + " done, " + left, count + " done, " + left};
    if (LookNumber > 0) {
        // Until sure: how long the rest takes is not known, the budget is.
        const std::string look = "look " + std::to_string(LookNumber);
        const std::string decided = std::to_string(Decided) + " of " + std::to_string(Judged) + " decided";
        const std::string time = std::to_string(static_cast<int>(elapsed)) + " of "
                                 + std::to_string(static_cast<int>(Budget)) + " s";
        forms = {last.Said + ": " + look + ", " + count + " repetitions done; " + decided + "; " + time,
                 comparison + ": " + look + ", " + count + " done; " + decided + "; " + time,
                 look + ": " + count + " done; " + decided + "; " + time, look + ", " + time};
    }
    // The last column stays free: some terminals wrap as soon as it is
    // written, and the carriage return would then go to the new row.
    const std::size_t columns = Columns(Out);
    const std::size_t room = columns > 1 ? columns - 1 : std::string::npos;
    std::string line;
    for (const std::string& form : forms) {
        line = form;
        if (line.size() <= room)
            break;
    }
    if (line.size() > room)
        line.resize(room);
    // Written over the line before, whose end a shorter line blanks out;
    // never beyond the room, which the line before kept to as well.
    const std::size_t width = line.size();
    if (width < Width)
        line.append(std::min(Width, room) - width, ' ');
    Width = width;
    // Known before it is written: an interrupt that comes as it is written
    // finds the width to blank out whichever line is there.
    WidthShown = static_cast<std::sig_atomic_t>(line.size());
    std::fprintf(Out, "\r%s", line.c_str());
    std::fflush(Out);
}

void Progress::Round(std::size_t look, int repetitions, std::size_t decided, std::size_t comparisons, double budget)
{
    Loops.clear();
    Done = 0;
    Repetitions = repetitions;
    LookNumber = look;
    Decided = decided;
    Judged = comparisons;
    Budget = budget;
}

void Progress::Finish()
{
    if (!AnyShown)
        return;
    const std::size_t columns = Columns(Out);
    const std::size_t width = columns > 1 ? std::min(Width, columns - 1) : Width;
    WidthShown = 0;
    std::fprintf(Out, "\r%s\r", std::string(width, ' ').c_str());
    std::fflush(Out);
    AnyShown = false;
}

bool Progress::StderrIsTerminal()
{
#ifdef _WIN32
    return _isatty(_fileno(stderr)) != 0;
#else
    return isatty(fileno(stderr)) != 0;
#endif
}
