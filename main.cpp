#include "run/run_sequence.h"

int main() { tavrin::RunSequence(); }
