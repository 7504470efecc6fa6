// Runs the engine example on its own.
#include "example.h"

int main(int argc, char** argv) { return fw::runMain(argc, argv, fw::example::makeExampleApp); }
