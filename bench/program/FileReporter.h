#pragma once

#include <benchmark/benchmark.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

// --benchmark_out, written by the program rather than by the library, whose
// own file is never checked: the library's reporter of --benchmark_out_format
// (console, json or csv) into out, a stream the program checks.
std::unique_ptr<benchmark::BenchmarkReporter> FileReporter(const std::string& format, std::ostream& out);

// The display, and beside it the file's reporter, hearing of every run: the
// library's file gets every repetition and aggregate too.
class AlsoToFile : public benchmark::BenchmarkReporter {
public:
    AlsoToFile(benchmark::BenchmarkReporter* display, benchmark::BenchmarkReporter* file);

    bool ReportContext(const Context& context) override;
    void ReportRuns(const std::vector<Run>& runs) override;
    void Finalize() override;

private:
    benchmark::BenchmarkReporter* Display;
    benchmark::BenchmarkReporter* File;
};
