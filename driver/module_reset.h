#pragma once

// Puts every module's state back as at program start: the decoder, block
// capture, the conversion loop and its chunks, the merge of several
// recordings, the image, the stop request, the source choice, the capture's
// status line and input choice, and the driver's settings. Tests and
// fuzzers start each case from here.
void reset_all_modules();
