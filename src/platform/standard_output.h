// Standard output as a program's console. A program started with it closed
// would lose every message, and the first file it opened would take
// descriptor 1 and receive them: the data file being written, say. Output
// lost to a full device or a closed descriptor must not pass for success.
#pragma once

namespace morlix {

// When descriptor 1 is closed, opens /dev/null in its place, so that no file
// opened later takes it, and gives EBADF: the output is lost. Otherwise 0.
int claim_standard_output();

// Flushes and closes stdout: 0, or the errno value of the failure.
int close_standard_output();

}  // namespace morlix
