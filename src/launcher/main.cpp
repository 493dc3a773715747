#include "main.h"

#include <cstring>

int main(int argc, char* argv[])
{
    // The overlay window is the same program started with one flag.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--overlay") == 0)
            return overlayMain(argc, argv);
    }
    return appMain(argc, argv);
}
