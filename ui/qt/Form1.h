#pragma once

#include "Form1Layout.h"
#include "Form1Output.h"

#include <QWidget>

#include <array>
#include <cstddef>

class QPushButton;

// The program's only window: a button for each comparison, starting it.
// Everything sits at fixed positions; resizing the window moves nothing.
class Form1 : public QWidget {
    Q_OBJECT

public:
    explicit Form1(QWidget* parent = nullptr);

private:
    // The click of Command<index + 1> runs its whole comparison here, on the
    // GUI thread; the modal Results box keeps the window from starting
    // another one meanwhile.
    void Command_Click(std::size_t index);

    // Connects the click of Command<index + 1> to Command_Click, but for a
    // click whose press arrived while a run was in progress.
    void ConnectClick(std::size_t index);

    // Command1, Command2, ...: Form1Layout::Buttons made widgets, in order.
    std::array<QPushButton*, Form1Layout::Buttons.size()> Commands;
    Form1Output Output;
};
