/*
 * POSIX systems have nothing to wait for here, so the call returns at once.
 */
#include "platform/processo.h"

namespace tarvo {

void AguardaThreadsIniciadas(int) noexcept {}

}  // namespace tarvo
