// morlixrun's whole command line as a function, so that `morlix run` and
// `morlix test` are the same code as morlixrun itself.
#pragma once

namespace morlix::morlixrun {

// argv[1..argc-1] are the arguments (argv[0] is not read); the result is the
// exit status.
int run(int argc, char** argv);

}  // namespace morlix::morlixrun
