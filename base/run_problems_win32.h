// Where a problem of the run that does not end start-up reaches the user: a file the run could
// not write, a malformed option, a recording that cannot be read. Windows-only.
//
// A timed run (--seconds) may have nobody watching it and must end by itself whatever fails, so
// its problems go to standard error (and to the console when Debug is on), never into a box that
// waits for a click. Otherwise, with the console on, the text goes there, and without it into the
// program's "Error" box, which waits for the user.
#pragma once

#include <windows.h>

#include <cstdio>
#include <string>

// Set once, when the command line asks for a timed run.
void SetRunUnattended(bool unattended);
bool RunIsUnattended();

// Reports text as described above. Before the window opens and at the end of the run alike: the
// box sees to the screen, the pointer and its owner itself.
void ReportRunProblem(const std::wstring& text);

// Writes text and a line end to the process's standard error, if it has one.
void WriteStandardError(const std::wstring& text);

// text as UTF-8: paths may hold any character, and files and standard error take bytes.
std::string ToUtf8(const std::wstring& text);

// The "Unable to ..." text of a file that could not be created, in the form of the program's
// other reports.
std::wstring DescribeCreateFailure(const wchar_t* what, const std::wstring& path, DWORD error);

// Opens path for writing as a C stream, replacing any earlier file; nullptr with the system's
// error in error otherwise.
std::FILE* CreateStream(const std::wstring& path, DWORD& error);
