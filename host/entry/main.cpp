#include "host/entry/program_main.h"

int main(int argc, char** argv) { return qv::program_main(argc, argv); }
