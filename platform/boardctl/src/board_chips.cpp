#include "board_chips.h"

#include "chip_registers.h"

#include <array>
#include <vector>

namespace boardctl {
namespace {

// What the register watchdog compares: the decoder registers as the station and the library
// set them up, not what changes by itself or what the kernel driver rewrites as it runs
// capture.
std::vector<std::uint32_t> compared_decoder_bits() {
    std::vector<std::uint32_t> bits(kDecoderRegisters, 0xFF);
    bits[kDstatus / 4] = 0; // follows the video input by itself
    // The driver sets the two field-capture bits at every capture start and restart, clears
    // them at every stop and rewrites the VBI bits with every DMA program; the rest of the
    // register is set up once.
    bits[kCapCtl / 4] = 0xFF & ~kCapCtlDriverBits;
    return bits;
}

} // namespace

Chip::Chip(int n) : number(n), registers(4, compared_decoder_bits()), program(4) {}

Chip* chip_at(long index) {
    static std::array<Chip, kChips> chips{Chip(0), Chip(1), Chip(2), Chip(3)};
    if (index < 0 || index >= kChips) {
        return nullptr;
    }
    return &chips[static_cast<std::size_t>(index)];
}

namespace {

void note_own(Chip& chip, std::initializer_list<std::uint32_t> offsets, std::uint32_t mask) {
    if (!chip.registers.taken()) {
        return;
    }
    std::uint32_t words[kAllRegisterWords];
    if (!chip.device.read_all_registers(words)) {
        return;
    }
    for (std::uint32_t offset : offsets) {
        if (offset / 4 < kDecoderRegisters) {
            chip.registers.update(offset / 4, words[offset / 4], mask);
        }
    }
}

} // namespace

void note_own_writes(Chip& chip, std::initializer_list<std::uint32_t> offsets) {
    note_own(chip, offsets, ~std::uint32_t(0));
}

void note_own_bits(Chip& chip, std::uint32_t offset, std::uint32_t mask) {
    note_own(chip, {offset}, mask);
}

} // namespace boardctl
