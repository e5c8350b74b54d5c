/*
 * Hands the command line to RunSequence; if that returns, the status is 0.
 */
#include "run/run_sequence.h"

int main(int argc, char** argv) { tavrin::RunSequence(argc, argv); }
