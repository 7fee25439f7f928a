#pragma once
// SIGINT and SIGTERM end the app the way closing its window does: the handler only sets
// a flag, which the frame loop reads. SIGXFSZ is ignored, so that a write past the file
// size limit fails (and is reported) like a write to a full disk instead of killing
// the app in the middle of a save.
namespace keldrim {

void InstallQuitSignals();
// True once SIGINT or SIGTERM arrived after InstallQuitSignals().
bool QuitSignalled();
// Forgets an earlier signal (tests).
void ResetQuitSignal();

}  // namespace keldrim
