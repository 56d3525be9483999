/*
 * Passes the arguments to EjecutarZovraSii and returns its result as the exit code.
 */
#include "app/programasii.h"

int main(int argc, char **argv) { return EjecutarZovraSii(argc, argv); }
