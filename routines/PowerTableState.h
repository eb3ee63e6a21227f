#pragma once

// The state of the power-of-two table, which is private to PowerOfTwo and no
// part of what the routines offer their callers. Only the tests look at it, to
// see when the table is filled; the program never includes this.
namespace WordOps {

// Whether the table has been filled; only reads it.
bool IsPowerTableReady();

} // namespace WordOps
