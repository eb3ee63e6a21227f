#include "Renderer.h"

#include "ConsoleAnswer.h"
#include "JsonOutput.h"
#include "ReportPage.h"

#include <cstdio>
#include <iostream>
#include <utility>

std::vector<std::unique_ptr<Renderer>> RenderersFor(OutputFormat format, std::function<void()> loopTable,
                                                    OutputFile* report)
{
    std::vector<std::unique_ptr<Renderer>> renderers;
    switch (format) {
    case OutputFormat::Console:
        renderers.push_back(std::make_unique<ConsoleAnswer>(stdout, std::move(loopTable)));
        break;
    case OutputFormat::Json:
        renderers.push_back(std::make_unique<JsonOutput>(std::cout));
        break;
    case OutputFormat::Csv:
        // The library's rows alone: the answer has no place in them.
        break;
    }
    // Last, so that a page that cannot be written leaves the answer on
    // standard output whole.
    if (report != nullptr)
        renderers.push_back(std::make_unique<ReportPage>(*report));
    return renderers;
}
