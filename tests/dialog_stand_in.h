#pragma once
// Stands in for the system's file and folder dialogs. The test programs that
// use it are linked with SDL's two dialog calls wrapped (-Wl,--wrap, see
// rallox_dialog_stand_in in CMakeLists.txt): each dialog the front end opens
// is recorded and stays open until the test answers it, from a thread of its
// own, as a dialog answers whenever the user has chosen.
#include <string>
#include <thread>
#include <vector>

/// The dialogs opened since the last reset, in order: "file" or "folder".
/// Main thread.
std::vector<std::string> opened_dialogs();
/// Forgets every dialog opened so far, answering none.
void reset_dialogs();
/// Answers the last dialog opened on a new thread, with path as the chosen
/// one, or as a cancel when path is null. Join the thread before the test ends.
std::thread answer_dialog(const char *path);
