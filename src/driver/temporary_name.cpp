/*
 * Steps a 64-bit generator, seeded from the clock and the process id while its state is zero, and
 * spells six base-62 digits of it.
 */
#include "driver/temporary_name.h"

#include <chrono>

namespace tovrin {

std::string temporary_name(unsigned long long process_id) {
    static const char digits[] = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
    static unsigned long long state = 0;
    if (state == 0) {
        state = static_cast<unsigned long long>(
                    std::chrono::steady_clock::now().time_since_epoch().count()) ^
                (process_id << 32);
    }
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    std::string name = ".tovrin-";
    // The lowest bits of such a generator repeat soonest, so they are dropped.
    unsigned long long bits = state >> 16;
    for (int i = 0; i < 6; ++i, bits /= 62) name += digits[bits % 62];
    return name;
}

}  // namespace tovrin
