// Skylance: a vertically scrolling shoot-'em-up.
#include "UMain/app/app.h"

int main(int argc, char** argv) { return umain::Main(argc, argv); }
