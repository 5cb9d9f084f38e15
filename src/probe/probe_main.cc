/*
 * Hands the command line to probe_main and exits with its status.
 */
#include "probe/probe.h"

int main(int argc, char* argv[])
{
    return probe_main(argc, argv);
}
