// The process entry of Typarium.
#include "shell/widgets/processentry.h"

int main(int argc, char **argv)
{
    return ProcessEntry::run(argc, argv, TYPARIUM_VERSION);
}
