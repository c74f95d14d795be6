// The chip's field timing and DMA engine: field start (input, status, interrupts), lines of the
// field rendered from the camera's scene, and the instructions fetched from physical memory as
// they run.
#include "chip.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace machine {
namespace {

// The opcode is the top four bits of the instruction word (cmd >> 28).
constexpr std::uint32_t kOpWrite = 0x1, kOpJump = 0x7, kOpSync = 0x8;
// SOL and EOL on a WRITE open and close a line, IRQ raises RISCI when the instruction completes,
// and RESYNC lets a SYNC run while the field still has lines.
constexpr std::uint32_t kSol = 1u << 27, kEol = 1u << 26, kIrq = 1u << 24, kResync = 1u << 15;
// The number of instructions that may run without a wait before the engine halts as a runaway
// program.
constexpr std::uint32_t kRunawayLimit = 65536;

// Lines of the timing norm selected by IFORM bits 2-0 (0 = the signal's norm).
int norm_lines(std::uint32_t iform, bool present, bool numl) {
    // Modes 1, 2 and 4 are 525-line, and other non-zero modes are 625. Mode 0 follows the input:
    // 525 only when a signal is present and is not 625-line, so no signal gives 625.
    switch (iform & 7) {
    case 1:
    case 2:
    case 4:
        return 525;
    case 0:
        return (present && !numl) ? 525 : 625;
    default:
        return 625;
    }
}

// For example, "WRITE 0x10000123". snprintf truncates to the 64-byte buffer.
std::string hex(const char* what, std::uint32_t value) {
    char text[64];
    std::snprintf(text, sizeof text, "%s 0x%08X", what, value);
    return text;
}

// Each bit marks a field condition that is reported once, when it first appears.
enum : unsigned { kEdgePll = 1, kEdgeVbi = 2, kEdgeSwap = 4, kEdgePlanar = 8 };

} // namespace

Units Chip::period() const {
    // The field length follows the same norm choice as the line count, so IFORM mode 0 with a
    // 625-line camera gives kPalField.
    return norm_lines(reg8(reg::IFORM), pres_, numl_) == 525 ? kNtscField : kPalField;
}

// Sets the status bit, records the fault, halts the engine and closes any open line. Nothing in
// this file moves the engine out of Halted.
void Chip::dma_error(std::uint32_t bit, FaultKind kind, std::uint32_t instruction, PhysAddr address,
                     std::string detail) {
    int_stat_ |= bit;
    fault(kind, instruction, address, std::move(detail));
    engine_ = Engine::Halted;
    line_open_ = false;
}

// field_fault_edges_ holds the previous field's conditions. Only newly true ones are reported, so
// a lasting condition is reported once, and reported again only after it clears. The PLL check
// applies when TGCTRL bits 4-3 equal 1. The other checks apply only while GPIO_DMA_CTL bit 1 is
// set.
void Chip::field_checks(std::uint32_t now) {
    unsigned edges = 0;
    const std::uint32_t tg = reg8(reg::TGCTRL);
    if (((tg >> 3) & 3) == 1 && (!pll_on() || pll_unlocked(now))) {
        edges |= kEdgePll;
    }
    if (regs_[reg::GPIO_DMA_CTL / 4] & 2) {
        if (reg8(reg::CAP_CTL) & 0x0C) {
            edges |= kEdgeVbi;
        }
        if (reg8(reg::COLOR_CTL) & 0x0F) {
            edges |= kEdgeSwap;
        }
        if (code_ == 8 || code_ == 9) {
            edges |= kEdgePlanar;
        }
    }
    const unsigned fresh = edges & ~field_fault_edges_;
    field_fault_edges_ = edges;
    if (fresh & kEdgePll) {
        fault(FaultKind::PllClockBad, 0, tg, "TGCTRL selects a PLL that is off or out of lock");
    }
    if (fresh & kEdgeVbi) {
        fault(FaultKind::VbiCapture, 0, reg8(reg::CAP_CTL), "VBI capture is not modelled");
    }
    if (fresh & kEdgeSwap) {
        fault(FaultKind::ColorSwap, 0, reg8(reg::COLOR_CTL), "byte/word swaps are not modelled");
    }
    if (fresh & kEdgePlanar) {
        fault(FaultKind::PlanarFormat, 0, code_, "planar formats are written packed");
    }
}

void Chip::field_start(std::uint32_t now) {
    // Flips field parity, picks the camera, raises status bits, fixes this field's geometry,
    // format and picture controls, then wakes an engine waiting on a SYNC of this parity.
    now_ = now;
    odd_ = !odd_;
    ++field_count_;

    // Input: connector 2 carries this chip's crosspoint capture output.
    const std::uint32_t iform = reg8(reg::IFORM);
    int input = 0;
    // IFORM bits 6-5 equal to 2 select connector 2. Only chips with index 0 to 3 have a crosspoint
    // route, and capture_route takes a 1-based chip number. Input 0 means no camera.
    if (((iform >> 5) & 3) == 2 && index_ < 4) {
        input = board_.capture_route(index_ + 1);
    }
    camera_ = input ? board_.camera_number(input) : 0;
    camera_config_ = camera_ ? &board_.config().cameras[std::size_t(input - 1)] : nullptr;
    const bool pres = camera_ != 0;
    const bool numl = pres && camera_config_->lines == 625;
    std::uint32_t events = irq::VSYNC;
    // FMTCHG fires when the 625/525 state changes. HLOCK and VPRES fire when presence changes in
    // either direction.
    if (numl != numl_) {
        events |= irq::FMTCHG;
    }
    if (pres != pres_) {
        events |= irq::HLOCK | irq::VPRES;
    }
    pres_ = pres;
    numl_ = numl;
    csel_ = (iform & 0x10) != 0;
    int_stat_ |= events;

    // Geometry and format from this field's register copy.
    const std::uint32_t base = odd_ ? reg::ODD : 0;
    const std::uint32_t crop = reg8(reg::E_CROP + base);
    // Width and vactive are 10-bit values: CROP bits 1-0 and 5-4 give bit 8 and up, and the LO
    // registers give the low byte. vactive is then capped at 480 or 576 lines.
    width_ = int(((crop & 3) << 8) | reg8(reg::E_HACTIVE_LO + base));
    std::uint32_t vactive = (((crop >> 4) & 3) << 8) | reg8(reg::E_VACTIVE_LO + base);
    vactive = std::min<std::uint32_t>(vactive, norm_lines(iform, pres_, numl_) == 525 ? 480 : 576);
    // s is 13 bits, and d = (8192 - s) mod 8192. For example, s = 0 gives d = 0, so rows equals
    // vactive. s = 0x1E00 gives d = 512, so 576 becomes 288 rows.
    const std::uint32_t s =
        ((reg8(reg::E_VSCALE_HI + base) & 0x1F) << 8) | reg8(reg::E_VSCALE_LO + base);
    const std::uint32_t d = (8192 - s) & 0x1FFF;
    rows_ = int(vactive * 512 / (512 + d));
    // The even field takes rows 0, 2, 4 and so on, the odd field rows 1, 3, 5. With 5 rows, even
    // gets 3 lines and odd gets 2.
    lines_ = odd_ ? std::uint32_t(rows_) / 2 : (std::uint32_t(rows_) + 1) / 2;
    const std::uint32_t fmt = reg8(reg::COLOR_FMT);
    // The low nibble is the even field's format and the high nibble the odd field's.
    code_ = odd_ ? (fmt >> 4) : (fmt & 15);
    line_length_ = line_bytes(code_, std::uint32_t(width_));
    // The buffer only grows, so a shorter line reuses it.
    if (line_.size() < line_length_) {
        line_.resize(line_length_);
    }
    // Needs GPIO_DMA_CTL bit 0, plus CAP_CTL bit 0 for even fields or bit 1 for odd fields.
    lines_enabled_ = (regs_[reg::GPIO_DMA_CTL / 4] & 1) && (reg8(reg::CAP_CTL) & (odd_ ? 2 : 1));

    // Picture controls of this field.
    const std::uint32_t control = reg8(reg::E_CONTROL + base);
    PictureControls pc;
    // A DAC level of 32 gives gain 1.0, and level 0 gives 1.5. Chips without a DAC (index 4 and
    // up) use 32.
    pc.gain = (96.0 - (index_ < 4 ? board_.dac_level(index_ + 1) : 32)) / 64.0;
    // E_CONTROL bits 2, 1 and 0 supply bit 8 of contrast, sat_u and sat_v. BRIGHT is a signed
    // byte, so 0xF0 gives -16.
    pc.contrast = int(reg8(reg::CONTRAST_LO) + ((control & 4) ? 256 : 0));
    pc.sat_u = int(reg8(reg::SAT_U_LO) + ((control & 2) ? 256 : 0));
    pc.sat_v = int(reg8(reg::SAT_V_LO) + ((control & 1) ? 256 : 0));
    pc.bright = int(std::int8_t(std::uint8_t(reg8(reg::BRIGHT))));
    // The noise table is chosen again each field and used only when the camera has noise and the
    // format allows it.
    noise_ = nullptr;
    if (camera_config_ != nullptr) {
        pc.bright += drift_offset(camera_, camera_config_->drift, now);
        if (camera_config_->noise > 0 && noise_applies(code_)) {
            noise_ = noise_table(camera_config_->noise, code_ == 0);
        }
    }
    renderer_.set_controls(pc);
    // Forces a render for the field's first line, since the controls may have changed.
    last_width_ = -1;

    field_checks(now);
    // Error bits queued for this chip are injected once, at the start of the next field.
    for (std::uint32_t bits : pending_error_bits_) {
        inject_error_bits(bits);
    }
    pending_error_bits_.clear();

    draining_ = false; // a posted disable has finished by the next field
    in_field_ = true;
    next_line_ = 0;
    at_field_start_ = true;
    // The waiting SYNC completes only now, so its status and IRQ bits land at field start.
    // Clearing at_field_start_ stops a later SYNC from taking the same start.
    if (engine_ == Engine::WaitSync && wait_odd_ == odd_) {
        engine_ = Engine::Running;
        at_field_start_ = false;
        executed_ = 0;
        complete(wait_cmd_);
    }
}

void Chip::field_end() {
    // The program still wants a line although this enabled field has given all of its lines, so it
    // is longer than the field.
    if (engine_ == Engine::WaitLine && lines_enabled_ && next_line_ >= lines_) {
        int_stat_ |= irq::SCERR;
        fault(FaultKind::SyncError, 0, pc_, "program longer than its field");
        engine_ = Engine::Halted;
    }
    in_field_ = false; // lines not taken by now are dropped
}

bool Chip::line_available() const {
    return in_field_ && lines_enabled_ && next_line_ < lines_;
}

bool Chip::runnable() const {
    return engine_ == Engine::Running || (engine_ == Engine::WaitLine && line_available());
}

// For example, next_line_ 3 in an odd field gives row 7.
void Chip::open_line() {
    // Frame row of this line: even field rows 0, 2, 4 ..., odd field rows 1, 3, 5 ...
    const int row = int(2 * next_line_) + (odd_ ? 1 : 0);
    if (next_line_ == 0) {
        ++captured_fields_;
    }
    ++next_line_;
    at_field_start_ = false;
    scene_row(camera_, camera_config_, now_, row, rows_, width_, spans_);
    // If spans, format, width and length all match the previous line, line_ already holds these
    // bytes and the render is skipped.
    if (!(spans_ == last_spans_ && code_ == last_code_ && width_ == last_width_ &&
          line_length_ == last_length_)) {
        renderer_.render(spans_, width_, code_, line_.data(), line_length_);
        last_spans_ = spans_;
        last_code_ = code_;
        last_width_ = width_;
        last_length_ = line_length_;
    }
    line_open_ = true;
    consumed_ = 0;
    if (noise_ != nullptr) {
        // Xorshift (13, 17, 5) picks a random start in the noise table for each line. Rounding
        // down to a multiple of 4 keeps the offset on a pixel boundary.
        noise_random_ ^= noise_random_ << 13;
        noise_random_ ^= noise_random_ >> 17;
        noise_random_ ^= noise_random_ << 5;
        noise_offset_ = (noise_random_ % kNoiseOffsets) & ~3u; // RGB32 pixels stay aligned
    }
}

void Chip::complete(std::uint32_t cmd) {
    // Bits 23-20 clear RISC status bits and bits 19-16 set them. Clearing comes first, so a bit in
    // both ends up set. IRQ makes run() stop after this instruction.
    riscs_ &= ~((cmd >> 20) & 0xF);
    riscs_ |= (cmd >> 16) & 0xF;
    if (cmd & kIrq) {
        int_stat_ |= irq::RISCI;
        irq_pause_ = true;
    }
}

bool Chip::fetch(std::uint32_t& word, PhysAddr address) {
    // Unmapped gives DmaUnmapped, and any other failure gives DmaNotLocked.
    const DmaResult r = memory_.read(address, &word, 4);
    if (r == DmaResult::Ok) {
        return true;
    }
    dma_error(irq::PABORT,
              r == DmaResult::Unmapped ? FaultKind::DmaUnmapped : FaultKind::DmaNotLocked, 0,
              address, "instruction fetch");
    return false;
}

bool Chip::fetch_pair(std::uint32_t* words, PhysAddr address) {
    // One 8-byte read covers both words. The caller uses it only when both words lie in the same
    // page.
    const DmaResult r = memory_.read(address, words, 8);
    if (r == DmaResult::Ok) {
        return true;
    }
    // The fault names the word that failed, as two fetches would.
    std::uint32_t word;
    return fetch(word, address) && fetch(word, address + 4);
}

void Chip::exec_write(std::uint32_t cmd, std::uint32_t address) {
    // The low 12 bits are the byte count, and bits 15-12 must be zero. All checks happen before
    // any memory write, so a rejected WRITE writes nothing.
    const std::uint32_t n = cmd & 0xFFF;
    if (cmd & 0xF000) {
        dma_error(irq::OCERR, FaultKind::ByteCountOverflow, cmd, address, hex("WRITE", cmd));
        return;
    }
    // For example, a start kPageSize - 16 bytes into a page with n = 32 crosses into the next
    // page.
    if ((address & (kPageSize - 1)) + n > kPageSize) {
        dma_error(irq::OCERR, FaultKind::WriteCrossesPage, cmd, address,
                  hex("WRITE crosses a page at", address));
        return;
    }
    if (cmd & kSol) {
        if (line_open_) {
            dma_error(irq::FDSR, FaultKind::LineMismatch, cmd, address, "SOL while a line is open");
            return;
        }
        if (!line_available()) {
            // pc_ is not advanced, so this same WRITE runs again, and opens the line, once a line
            // becomes available.
            engine_ = Engine::WaitLine; // waits here for the field's next line
            executed_ = 0;
            return;
        }
        open_line();
    } else if (!line_open_) {
        dma_error(irq::FDSR, FaultKind::LineMismatch, cmd, address, "WRITE without an open line");
        return;
    }
    if (consumed_ + n > line_length_) {
        dma_error(irq::FDSR, FaultKind::LineMismatch, cmd, address,
                  "WRITE past the end of the line");
        return;
    }
    if (n > 0) {
        // The noise pointer advances with consumed_, so each byte takes the noise for its position
        // in the line.
        const DmaResult r =
            noise_ != nullptr
                ? memory_.write_noisy(address, line_.data() + consumed_, n,
                                      noise_ + noise_offset_ + consumed_, number_, dma_run_)
                : memory_.write(address, line_.data() + consumed_, n, number_, dma_run_);
        if (r != DmaResult::Ok) {
            dma_error(irq::PABORT,
                      r == DmaResult::Unmapped ? FaultKind::DmaUnmapped : FaultKind::DmaNotLocked,
                      cmd, address, hex("WRITE to", address));
            return;
        }
    }
    consumed_ += n;
    if (cmd & kEol) {
        line_open_ = false;
        // The data has already been written when a short EOL line is rejected.
        if (consumed_ != line_length_) {
            dma_error(irq::FDSR, FaultKind::LineMismatch, cmd, address,
                      "line of " + std::to_string(line_length_) + " bytes closed after " +
                          std::to_string(consumed_));
            return;
        }
    }
    // pc_ moves forward only when the write succeeds, so every fault above leaves pc_ at the
    // faulting WRITE.
    pc_ += 8;
    complete(cmd);
}

void Chip::exec_sync(std::uint32_t cmd) {
    // The low four bits select the SYNC type. Code 0x4 waits for an even field and 0xC for an odd
    // one.
    const std::uint32_t code = cmd & 0xF;
    if (code == 0x6) { // FM1: the first instruction of a field program
        if (in_field_ && next_line_ == 0) {
            pc_ += 8;
            complete(cmd);
        } else {
            dma_error(irq::SCERR, FaultKind::SyncError, cmd, pc_, "FM1 in mid-field");
        }
        return;
    }
    if (code != 0x4 && code != 0xC) {
        dma_error(irq::OCERR, FaultKind::IllegalInstruction, cmd, pc_, hex("SYNC code", cmd));
        return;
    }
    const bool want_odd = code == 0xC;
    if (!(cmd & kResync) && line_available()) {
        dma_error(irq::SCERR, FaultKind::SyncError, cmd, pc_, "SYNC while the field has lines");
        return;
    }
    pc_ += 8;
    // Here the wanted field has just started and no line has been taken, so the SYNC completes at
    // once. Otherwise the rest of the field is dropped and field_start completes the SYNC later.
    if (at_field_start_ && in_field_ && want_odd == odd_) {
        at_field_start_ = false; // the field this SYNC waits for has just begun
        complete(cmd);
        return;
    }
    in_field_ = false; // drop the rest of the current field
    engine_ = Engine::WaitSync;
    wait_odd_ = want_odd;
    wait_cmd_ = cmd;
    executed_ = 0;
}

void Chip::run() {
    // The loop stops on an IRQ instruction, a wait, or a fault. Each wait resets executed_, so the
    // runaway limit counts instructions between waits.
    irq_pause_ = false;
    if (engine_ == Engine::WaitLine && line_available()) {
        engine_ = Engine::Running;
    }
    while (engine_ == Engine::Running && !irq_pause_) {
        if (++executed_ > kRunawayLimit) {
            dma_error(irq::OCERR, FaultKind::RunawayProgram, 0, pc_,
                      "no wait in 65536 instructions");
            return;
        }
        if (!bus_master()) {
            dma_error(irq::PABORT, FaultKind::DmaNoBusMaster, 0, pc_, "bus mastering is off");
            return;
        }
        std::uint32_t cmd = 0, arg = 0;
        // Reads as a pair only if both words fit in the current page. At offset kPageSize - 4 the
        // words are fetched separately, since the pages may map to different places.
        if ((pc_ & (kPageSize - 1)) <= kPageSize - 8) {
            std::uint32_t words[2];
            if (!fetch_pair(words, pc_)) {
                return;
            }
            cmd = words[0];
            arg = words[1];
        } else if (!fetch(cmd, pc_) || !fetch(arg, pc_ + 4)) {
            return;
        }
        switch (cmd >> 28) {
        case kOpWrite:
            exec_write(cmd, arg);
            break;
        case kOpJump:
            // The target must be 4-byte aligned. There is no page check here: the next fetch
            // catches unmapped targets.
            if (arg & 3) {
                dma_error(irq::OCERR, FaultKind::UnalignedJump, cmd, arg, hex("JUMP to", arg));
                break;
            }
            pc_ = arg;
            complete(cmd);
            break;
        case kOpSync:
            exec_sync(cmd);
            break;
        default:
            dma_error(irq::OCERR, FaultKind::IllegalInstruction, cmd, pc_, hex("opcode", cmd));
            break;
        }
    }
}

} // namespace machine
