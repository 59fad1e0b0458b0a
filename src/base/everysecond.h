// Marks the functions that run every second of a process that sleeps in
// between (the traffic service's sample): GCC and Clang keep such functions
// together (in .text.hot), so a second runs over a few pages of code rather
// than over one page here and one there across the whole program. Touching
// a page of code again after a second asleep can cost more than running the
// code on it (the caches and the TLB are cold; under some hypervisors each
// such page costs a fault of their own).
#pragma once

#if defined(__GNUC__) || defined(__clang__)
#define VONDREL_EVERY_SECOND __attribute__((hot))
#else
#define VONDREL_EVERY_SECOND
#endif
