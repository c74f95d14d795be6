// Picture controls and the decoder registers by offset. Each picture control changes only its
// own register bits (brightness BRIGHT; contrast CONTRAST_LO and bit 2 of both control bytes;
// saturation SAT_U_LO, SAT_V_LO and bits 1 and 0 of both control bytes) and writes only what
// differs from the chip's registers. The station sets a chip's saturation with every frame:
// nothing else is rewritten then, so a value that is wrong for a moment (a control byte just
// written back by a read-modify-write elsewhere) is never read back and made lasting.
#include "board_chips.h"
#include "chip_registers.h"
#include "export.h"

#include "tarvovfw/tarvovfw.h"

#include <algorithm>
#include <array>

namespace boardctl {
namespace {

std::uint32_t clamp_byte(LONG value) {
    return static_cast<std::uint32_t>(std::clamp<LONG>(value, 0, 255));
}

// One register byte to set: the bits of `mask` to `bits`.
struct RegisterBits {
    std::uint32_t offset, mask, bits;
};

// Sets the bits `wanted(registers)` names on chip `index`, writing only the registers whose bits
// differ; the watchdog's snapshot takes the bits written (the others of a register are still
// watched).
template <class F> void set_bits(LONG index, F&& wanted) {
    on_chip(index, 0, [&](Chip& c) {
        std::uint32_t r[kAllRegisterWords];
        if (!c.device.read_all_registers(r)) {
            return 0;
        }
        for (const RegisterBits& w : wanted(r)) {
            const std::uint32_t now = r[w.offset / 4] & 0xFF;
            const std::uint32_t value = (now & ~w.mask) | (w.bits & w.mask);
            if (value != now && c.device.write_register(w.offset, value)) {
                note_own_bits(c, w.offset, w.mask);
            }
        }
        return 0;
    });
}

// A decoder register's word offset, or -1.
long decoder_offset(LONG reg) {
    return reg >= 0 && reg < 0x100 ? reg & ~3L : -1;
}

} // namespace
} // namespace boardctl

using namespace boardctl;

TARVO_EXPORT void WINAPI TarvoSetVideoSource(LONG connector, LONG chip) {
    if (connector < 0 || connector > 3) {
        return;
    }
    on_chip(chip, 0, [&](Chip& c) {
        std::uint32_t iform = 0;
        if (c.device.read_register(kIform, iform)) {
            iform = (iform & ~0x60u) | (static_cast<std::uint32_t>(connector) << 5);
            c.device.write_register(kIform, iform);
            note_own_writes(c, {kIform});
        }
        return 0;
    });
}

TARVO_EXPORT void WINAPI TarvoSetContrast(LONG value, LONG chip) {
    // CONTRAST = 2 x contrast, 9 bits.
    const std::uint32_t con = clamp_byte(value) * 2;
    const std::uint32_t high = ((con >> 8) & 1) << 2;
    set_bits(chip, [&](const std::uint32_t*) {
        return std::array<RegisterBits, 3>{
            {{kContrastLo, 0xFF, con & 0xFF}, {kEControl, 0x04, high}, {kOControl, 0x04, high}}};
    });
}

TARVO_EXPORT void WINAPI TarvoSetBrightness(LONG value, LONG chip) {
    // BRIGHT = brightness - 128, a signed byte.
    const std::uint32_t bright = (clamp_byte(value) - 128) & 0xFF;
    set_bits(chip, [&](const std::uint32_t*) {
        return std::array<RegisterBits, 1>{{{kBright, 0xFF, bright}}};
    });
}

TARVO_EXPORT void WINAPI TarvoSetSaturation(LONG value, LONG chip) {
    // The gains as the kernel driver's colour request sets them: SAT_U = 2 x saturation and,
    // with the decoder in its normal video mode, SAT_V = 180/254 of it (9 bits each).
    const std::uint32_t saturation = clamp_byte(value);
    set_bits(chip, [&](const std::uint32_t* r) {
        const std::uint32_t u = saturation * 2;
        const std::uint32_t v =
            (r[kDvsif / 4] & 7) == 0 ? saturation * 2 * 180 / 254 : saturation * 2;
        const std::uint32_t high = ((u >> 8) & 1) << 1 | ((v >> 8) & 1);
        return std::array<RegisterBits, 4>{{{kSatULo, 0xFF, u & 0xFF},
                                            {kSatVLo, 0xFF, v & 0xFF},
                                            {kEControl, 0x03, high},
                                            {kOControl, 0x03, high}}};
    });
}

TARVO_EXPORT void WINAPI TarvoSetHue(LONG value, LONG chip) {
    on_chip(chip, 0, [&](Chip& c) {
        c.device.write_register(kHue, clamp_byte(value));
        note_own_writes(c, {kHue});
        return 0;
    });
}

TARVO_EXPORT void WINAPI WriteDecoder(LONG reg, BYTE value, LONG chip) {
    const long offset = decoder_offset(reg);
    if (offset < 0) {
        return;
    }
    on_chip(chip, 0, [&](Chip& c) {
        c.device.write_register(static_cast<std::uint32_t>(offset), value);
        note_own_writes(c, {static_cast<std::uint32_t>(offset)});
        return 0;
    });
}

TARVO_EXPORT void WINAPI ReadDecoder(LONG reg, BYTE* value, LONG chip) {
    if (value == nullptr) {
        return;
    }
    *value = 0;
    const long offset = decoder_offset(reg);
    if (offset < 0) {
        return;
    }
    on_chip(chip, 0, [&](Chip& c) {
        std::uint32_t word = 0;
        if (c.device.read_register(static_cast<std::uint32_t>(offset), word)) {
            *value = static_cast<BYTE>(word);
        }
        return 0;
    });
}
