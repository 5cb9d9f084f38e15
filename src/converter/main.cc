/*
 * Passes the command line to zurpa_main and exits with its result.
 */
#include "converter/driver.h"

int main(int argc, char* argv[])
{
    return zurpa_main(argc, argv);
}
