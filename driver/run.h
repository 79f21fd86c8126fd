#pragma once

// Exit codes beyond the parser's 1 (help) and 2 (invalid option).
constexpr int kExitSuccess = 0;
constexpr int kExitSourceFailed = 3;
constexpr int kExitImageFailed = 4;
constexpr int kExitCaptureFailed = 5;
constexpr int kExitNoBlock = 6;
constexpr int kExitIncomplete = 7;
// As a shell reports a program ended by Ctrl+C: a file input that was stopped before its end.
constexpr int kExitInterrupted = 130;

// The whole program: parse, open the source, calibrate, convert into the image; returns the exit code.
int run_program(int argc, char** argv);
