// Setting any baud rate on a terminal device, standard or not.
#pragma once

#include <cstdint>

// Sets input and output speed of the open terminal device to u32BaudRate
// (for example 14400, 56000, 128000 or 256000, which have no B-constant).
// Returns false and leaves errno set when the device refuses.
bool bSetTermiosBaudRate(int i32Fd, uint32_t u32BaudRate);
