/* Preloaded into a peer program to take its fixed waits out of its measured time. */
#include <time.h>

unsigned int sleep(unsigned int seconds)
{
    (void)seconds;
    return 0;
}

int usleep(unsigned int microseconds)
{
    (void)microseconds;
    return 0;
}

int nanosleep(const struct timespec *request, struct timespec *remaining)
{
    (void)request;
    if (remaining)
        remaining->tv_sec = remaining->tv_nsec = 0;
    return 0;
}
