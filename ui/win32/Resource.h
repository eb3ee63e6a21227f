#pragma once

// Resource ids shared by the resource script and the code.
#define IDI_WORDBENCH 1

// Form1's buttons: Command<n> has the id IDC_COMMAND1 + n - 1. Not IDOK or
// IDCANCEL: the keyboard handling sends those for Return and Escape, and
// neither may start a run.
#define IDC_COMMAND1 101
