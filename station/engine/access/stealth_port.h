// Entering and leaving stealth mode, as start-up asks for it at the end of its second stage:
// entered when "stl.pdt" asks for it and the window system can hide the station, left
// otherwise. `StealthMode` implements it.
#pragma once

namespace station {

class StealthPort {
public:
    virtual ~StealthPort() = default;
    // False when the station cannot be hidden; it is left as it is then.
    virtual bool EnterStealth() = 0;
    virtual void LeaveStealth() = 0;
};

} // namespace station
