#include "FileReporter.h"

std::unique_ptr<benchmark::BenchmarkReporter> FileReporter(const std::string& format, std::ostream& out)
{
    std::unique_ptr<benchmark::BenchmarkReporter> reporter;
    if (format == "console") {
        reporter = std::make_unique<benchmark::ConsoleReporter>(benchmark::ConsoleReporter::OO_None);
    } else if (format == "csv") {
        // Marked for removal, and still the library's own for csv.
        BENCHMARK_DISABLE_DEPRECATED_WARNING
        reporter = std::make_unique<benchmark::CSVReporter>();
        BENCHMARK_RESTORE_DEPRECATED_WARNING
    } else {
        reporter = std::make_unique<benchmark::JSONReporter>();
    }
    // The machine's description too goes into the file, as the library's
    // own file has it.
    reporter->SetOutputStream(&out);
    reporter->SetErrorStream(&out);
    return reporter;
}

AlsoToFile::AlsoToFile(benchmark::BenchmarkReporter* display, benchmark::BenchmarkReporter* file)
    : Display(display), File(file)
{
}

bool AlsoToFile::ReportContext(const Context& context)
{
    return Display->ReportContext(context) && File->ReportContext(context);
}

void AlsoToFile::ReportRuns(const std::vector<Run>& runs)
{
    Display->ReportRuns(runs);
    File->ReportRuns(runs);
}

void AlsoToFile::Finalize()
{
    Display->Finalize();
    File->Finalize();
}
