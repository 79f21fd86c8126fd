#pragma once

// Puts every module's state back as at program start: the decoder, block
// capture, the conversion loop, the stop request, the source choice, the
// capture's status line and input choice, and the driver's settings. Tests and fuzzers start each case from here.
void reset_all_modules();
