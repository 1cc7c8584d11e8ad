// A child process held to an address space of a few hundred MiB, for the
// tests that show a reader stays within its memory on hostile input. Under
// AddressSanitizer, whose shadow memory alone needs terabytes of address
// space, the bound cannot be set, and the child runs without it.
#pragma once

#include <sys/resource.h>

#include <cstddef>

namespace test_kit {

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool address_space_can_be_bounded = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool address_space_can_be_bounded = false;
#else
inline constexpr bool address_space_can_be_bounded = true;
#endif
#else
inline constexpr bool address_space_can_be_bounded = true;
#endif

// In the child: holds it to `bytes` of address space, where that can be set.
inline void bound_address_space(std::size_t bytes)
{
    if constexpr (address_space_can_be_bounded) {
        const rlimit bound{bytes, bytes};
        ::setrlimit(RLIMIT_AS, &bound);
    }
}

}  // namespace test_kit
