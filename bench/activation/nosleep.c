/* Preloaded into fc-cache to time its work without the 2 s sleep it takes after writing. */
unsigned int sleep(unsigned int seconds)
{
    (void)seconds;
    return 0;
}
