// Preloaded into the DLNA renderer under test: it refuses loopback interfaces,
// so the loopback flag is hidden from its interface query. Only ever used
// inside a private network namespace that holds nothing but "lo".
#include <dlfcn.h>
#include <net/if.h>
#include <stdarg.h>
#include <string.h>
#include <sys/ioctl.h>

extern "C" int ioctl(int fd, unsigned long request, ...)
{
    va_list args;
    va_start(args, request);
    void* argument = va_arg(args, void*);
    va_end(args);
    using Real = int (*)(int, unsigned long, void*);
    static Real real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "ioctl"));
    const int result = real(fd, request, argument);
    if (result == 0 && request == SIOCGIFFLAGS && argument) {
        auto* ifr = static_cast<struct ifreq*>(argument);
        if (strcmp(ifr->ifr_name, "lo") == 0)
            ifr->ifr_flags &= ~IFF_LOOPBACK;
    }
    return result;
}
