// The end of a process.
#ifndef TARVO_PLATFORM_PROCESSO_H_
#define TARVO_PLATFORM_PROCESSO_H_

namespace tarvo {

// Waits, at most `limite_ms`, until every thread of this process has finished
// starting. Under Wine a 32-bit process that ends while one of its threads is
// still starting may crash on its way out (SIGSEGV, after its work is done);
// a program that may have just started a thread calls this before it ends.
// Returns at once on Linux. Never throws.
void AguardaThreadsIniciadas(int limite_ms = 5000) noexcept;

}  // namespace tarvo

#endif  // TARVO_PLATFORM_PROCESSO_H_
