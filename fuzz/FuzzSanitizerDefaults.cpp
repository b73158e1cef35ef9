// AddressSanitizer's defaults for the fuzz targets; ASAN_OPTIONS still adds
// to them and overrides them.
//
// The quarantine holds freed memory back from reuse to catch late uses of
// it. Its default of 256 MB suits a test run once; a fuzz target runs the
// same allocations thousands of times, and with the default every input
// touches fresh pages, so page faults took about half of a tree parse's
// time. A few megabytes still hold every block freed within one input.
extern "C" const char* __asan_default_options() { return "quarantine_size_mb=16"; }

// The leaks that system libraries keep for the process's life (Qt's font
// set-up leaves some in fontconfig at the first inputs) are passed over as
// in the tests, so that a target run by hand stops on our leaks only.
// LSAN_OPTIONS still overrides it.
extern "C" const char* __lsan_default_options() { return "suppressions=" NORVA_LSAN_SUPPRESSIONS_FILE; }
