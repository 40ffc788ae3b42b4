// On the handheld a library that refuses to attach fails to load. The host's loader cannot fail that way, so the
// library's start-up code leaves word here for whoever loaded it.
#pragma once

namespace tessu::host {

void report_attach(bool accepted);
bool last_attach_was_refused();

}  // namespace tessu::host
