/*
 * Hands the command line to RunVantrel and returns its exit code.
 */
#include "app/AppMain.h"

int main(int argc, char** argv) { return RunVantrel(argc, argv); }
