// The recording viewer in a run without an operator (the process tests): steps taken one after
// the other, each when the one before is done, and a line of the viewer's state written on
// request.
//   TOLM_VIEWER=<command>,...  with the commands
//     show                the viewer shown;
//     station=<n>         the archive selector pressed until it shows station n;
//     start, end, back, forward, stop   the buttons;
//     requestoff          the request filter's checks all cleared;
//     search=<days>       the pickers set to that record time, then Search;
//     shot=<file>         a PNG of the viewer;
//     log=<tag>           a line appended to TOLM_VIEWER_LOG;
//     quit                the main form closed (the program ends);
//   and the waits
//     linked=<n>          link n connected both ways and a packet sent since, so that the
//                         other station takes the next request;
//     idle                no run, request or search of the viewer going on;
//     file=<path>         the file exists.
//   TOLM_VIEWER_LOG=<file> where each log command appends "<tag> <position> <playing>
//                          <picture shown> <zone x of the record> <ms since the steps began>".
#pragma once

namespace station {

class StationProgram;

void ScheduleViewerSteps(StationProgram& program);

} // namespace station
