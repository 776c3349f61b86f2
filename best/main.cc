/*
 * Runs the program by handing the command line to BestMain.
 */
#include "best/run.h"

int main(int argc, char** argv) { BestMain(argc, argv); }
