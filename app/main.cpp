/*
 * Passes the command line to theApp.Main and returns its result as the exit code.
 */
#include "KesApp.h"

int main(int argc, char** argv)
{
    return theApp.Main(argc, argv);
}
