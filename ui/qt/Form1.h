#pragma once

#include "Form1Layout.h"
#include "Form1Output.h"

#include <QWidget>

class QPushButton;

// The program's only window: three buttons, each starting one comparison.
// Everything sits at fixed positions; resizing the window moves nothing.
class Form1 : public QWidget {
    Q_OBJECT

public:
    explicit Form1(QWidget* parent = nullptr);

private:
    // A click runs the whole comparison here, on the GUI thread; the modal
    // Results box keeps the window from starting another one meanwhile.
    void Command1_Click();
    void Command2_Click();
    void Command3_Click();

    void Run(const Form1Layout::ButtonLayout& button);

    // Connects a button's click to its handler, but for a click whose press
    // arrived while a run was in progress.
    void ConnectClick(QPushButton* button, void (Form1::*handler)());

    QPushButton* Command1;
    QPushButton* Command2;
    QPushButton* Command3;
    Form1Output Output;
};
