// Entering and leaving stealth mode, as start-up asks for it at the end of its second stage:
// entered when "stl.pdt" asks for it, left otherwise. `StealthMode` implements it.
#pragma once

namespace station {

class StealthPort {
public:
    virtual ~StealthPort() = default;
    virtual void EnterStealth() = 0;
    virtual void LeaveStealth() = 0;
};

} // namespace station
