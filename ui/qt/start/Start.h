#pragma once

#include <QApplication>

#include <memory>

// The program's start, up to the application object that the window is made
// in: the command line read, the desktop, the display, the scale and the
// session's buses checked where Qt would abort, hang or never show the
// window, each refusal told in one line.
struct Start {
    // None when the program is to end at once, with Status: after --help or
    // --version (0), or a refusal (1).
    std::unique_ptr<QApplication> Application;
    int Status = 0;
};

// ARGC and ARGV stay the application's for as long as it lives.
Start StartOrRefuse(int& argc, char* argv[]);
