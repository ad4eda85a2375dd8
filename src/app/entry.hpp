#pragma once
// Where a run begins and ends.

namespace app {

// The whole run: dialogue, files, job. Returns the exit status.
int run(int argc, char** argv);

}  // namespace app
