/*
 * Starts the program by passing its command line to WriterMain.
 */
#include "writer/write_main.h"

int main(int argc, char** argv) { WriterMain(argc, argv); }
