/*
 * Passes the command line to job::run and returns its result as exit status.
 */
#include "job/entry.hpp"

int main(int argc, char** argv) { return job::run(argc, argv); }
