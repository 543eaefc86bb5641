// The temporary files an export writes beside its target before renaming
// them over it. Each carries the writing process's id in its name
// (".NAME.zelvora-PID-XXXXXX"), so that a later run can tell the leftovers of
// a run that no longer exists from those of one still writing, and a run
// that a signal ends removes its own before it goes.
#pragma once

#include <string>

namespace zelvora {

// The mkstemp template of a temporary for `name` (the target's file name,
// already cut to a length that fits) written by this process.
std::string TemporaryTemplate(const std::string& folder, const std::string& name);

// Removes, in `folder`, the temporaries for `name` that a process that no
// longer exists left behind: regular files of this user only. Returns how
// many were removed.
int RemoveStaleTemporaries(const std::string& folder, const std::string& name);

// Keeps `path` in the list that RemoveTemporariesNow empties; the returned
// slot (-1 when the list is full) goes to Forget once the file is renamed
// or removed.
int RememberTemporary(const std::string& path);
void ForgetTemporary(int slot);

// Removes every remembered temporary. Safe in a signal handler: it only
// reads a fixed table and calls unlink.
void RemoveTemporariesNow();

// Makes SIGINT and SIGTERM remove this process's temporaries, then end it as
// the signal would (exit status 130 or 143 to a shell).
void RemoveTemporariesOnTermination();

} // namespace zelvora
