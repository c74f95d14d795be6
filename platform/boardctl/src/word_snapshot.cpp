/*
 * Keeps a copy of the words last taken and checks later readings against it. `update` folds the
 * owner's own writes into that copy, so `compare` reports only changes made elsewhere.
 */
#include "word_snapshot.h"

#include <utility>

namespace boardctl {

WordSnapshot::WordSnapshot(std::uint32_t address_step, std::vector<std::uint32_t> compared)
    : step_(address_step), compared_(std::move(compared)) {}

void WordSnapshot::take(std::span<const std::uint32_t> words) {
    words_.assign(words.begin(), words.end());
    taken_ = true;
}

void WordSnapshot::update(std::size_t index, std::uint32_t value, std::uint32_t mask) {
    if (taken_ && index < words_.size()) {
        // Only the masked bits change: kept 0x12, value 0x05 and mask 0x03 give (0x12 & ~0x03) |
        // (0x05 & 0x03) = 0x11.
        words_[index] = (words_[index] & ~mask) | (value & mask);
    }
}

std::size_t WordSnapshot::compare(std::span<const std::uint32_t> words,
                                  std::span<WordDifference> out) {
    if (!taken_ || words.size() != words_.size()) {
        return 0;
    }
    std::size_t n = 0;
    for (std::size_t i = 0; i < words.size() && n < out.size(); ++i) {
        const std::uint32_t bits = i < compared_.size() ? compared_[i] : ~std::uint32_t(0);
        if (((words[i] ^ words_[i]) & bits) != 0) {
            // The address is the index times the step, so word 3 with step 4 is reported at 0x00C.
            out[n++] = {static_cast<std::uint32_t>(i) * step_, words_[i], words[i]};
            words_[i] = words[i];
        }
    }
    return n;
}

} // namespace boardctl
