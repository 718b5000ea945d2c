#include "app/runner.h"

int main(int argc, char** argv) { return game::RunMain(argc, argv); }
