/*
 * Hands the command line to FloppackMain, which ends the process itself.
 */
#include "driver/run.h"

int main(int argc, char** argv) { FloppackMain(argc, argv); }
