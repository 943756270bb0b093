// A loadable library that does not export the core entry.
extern "C" __attribute__((visibility("default"))) int NotACoreMarker()
{
    return 1;
}
