// AddressSanitizer's defaults for the fuzz targets; ASAN_OPTIONS still adds
// to them and overrides them.
//
// The quarantine holds freed memory back from reuse to catch late uses of
// it. Its default of 256 MB suits a test run once; a fuzz target runs the
// same allocations thousands of times, and with the default every input
// touches fresh pages, so page faults took about half of a tree parse's
// time. A few megabytes still hold every block freed within one input.
extern "C" const char* __asan_default_options() { return "quarantine_size_mb=16"; }
