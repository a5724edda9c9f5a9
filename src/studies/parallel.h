// A fixed pool of threads for studies that run the engine many times (calibration, ensembles).
// Each run owns its state, so runs may go on several threads at once; the callers store each
// result at its index, so that what they write never depends on the number of threads.
#pragma once

#include <cstddef>
#include <functional>

namespace orvante {

// Calls body(index) once for every index 0 .. count-1 on up to `threads` threads (the calling
// thread is one of them; a value below 1 counts as 1). Indices are handed out in increasing
// order. After a body has raised an exception no further index starts; when all threads are
// joined, the exception of the lowest index that raised one is raised again (the same one that
// a run on one thread would raise).
void ParallelFor(std::size_t count, int threads,
                 const std::function<void(std::size_t index)>& body);

// The number of threads that keeps every core of the machine busy (at least 1).
int DefaultThreadCount();

}  // namespace orvante
