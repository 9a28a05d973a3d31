// The game's entry point.
#include "app/app.h"

int main(int argc, char** argv) { return quarro::runApp(argc, argv); }
