// The local time zone, read once. With TZ unset, glibc takes the zone from
// /etc/localtime and looks at that file again (a stat of each part of its
// path and its link) on every mktime, which libarchive calls for the time
// of each member of a ZIP it lists: half the time a listing of small
// members takes. Naming the same file in TZ lets glibc keep the zone it
// read.
#pragma once

namespace host {

// Sets TZ to ":/etc/localtime", the zone glibc reads when TZ is unset, when
// it is unset; a TZ given is left as it is. For the start of a program,
// before any thread: it changes the process's environment.
void settle_local_time_zone();

}  // namespace host
