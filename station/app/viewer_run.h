// The recording viewer in a run without an operator (the process tests): steps taken at given
// times after start, and a line of the viewer's state written on request.
//   TOLM_VIEWER=<ms>:<command>,...  with the commands show, station=<n> (the archive selector
//                          until it shows station n), start, end, back, forward, stop,
//                          requestoff (the request filter's checks all cleared),
//                          search=<days> (the pickers set to that record time, then Search),
//                          log=<tag> and shot=<file> (a PNG of the viewer);
//   TOLM_VIEWER_LOG=<file> where each log command appends "<tag> <position> <playing>
//                          <picture shown> <zone x of the record>".
#pragma once

namespace station {

class StationProgram;

void ScheduleViewerSteps(StationProgram& program);

} // namespace station
