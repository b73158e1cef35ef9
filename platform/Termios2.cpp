// Kept apart from the rest of the serial layer: the kernel's termios2 record
// and its BOTHER flag come from <asm/termbits.h>, whose struct termios clashes
// with the C library's <termios.h>, so the two can never share a source file.
#include "platform/Termios2.h"

#include <asm/termbits.h>
#include <sys/ioctl.h>

bool bSetTermiosBaudRate(int i32Fd, uint32_t u32BaudRate) {
  struct termios2 tio {};
  if (ioctl(i32Fd, TCGETS2, &tio) != 0) return false;
  tio.c_cflag &= ~(CBAUD | (CBAUD << IBSHIFT));
  tio.c_cflag |= BOTHER | (BOTHER << IBSHIFT);
  tio.c_ispeed = u32BaudRate;
  tio.c_ospeed = u32BaudRate;
  return ioctl(i32Fd, TCSETS2, &tio) == 0;
}
