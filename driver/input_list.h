#pragma once
#include <cstdio>
#include <vector>

#include "platform/capture_device.h"

// -d list: the sound inputs the system offers, one a line: the name -d
// takes, then, in a column of their own, the system's words for it (their
// line breaks shown as " - ").

// Writes inputs to out.
void print_inputs(FILE* out, const std::vector<CaptureInput>& inputs);
// Lists the inputs of device to out; when there are none, says so (and why, when the device knows) on problems.
void list_inputs(const CaptureDevice& device, FILE* out, FILE* problems);
