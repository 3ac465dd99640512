// Large short-lived buffers, such as the full-size image a PNG decode holds while it scales a
// 2048 x 2048 thumbnail down, go back to the system when they are freed.
#pragma once

namespace cellora {

// From the first call on, every allocation of 1 MiB or more is mapped for itself and unmapped
// when freed. Otherwise the C library raises its mapping threshold after the first such free and
// keeps later ones in each thread's heap: scrolling past 2048 x 2048 thumbnails decoded on a few
// threads held about 400 MB that way. Safe to call from any thread, any number of times.
void returnLargeBuffersToTheSystem();

} // namespace cellora
