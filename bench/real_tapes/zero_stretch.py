#!/usr/bin/env python3
# zero_stretch.py IN.wav OUT.wav AT SECONDS: OUT is IN with SECONDS of silence from AT (a fraction of its length).
import sys, wave, struct
src, dst, frac, secs = sys.argv[1], sys.argv[2], float(sys.argv[3]), float(sys.argv[4])
w = wave.open(src); p = w.getparams(); data = bytearray(w.readframes(p.nframes)); w.close()
bps = p.sampwidth * p.nchannels
start = int(p.nframes * frac); n = int(p.framerate * secs)
zero = b'\x80' if p.sampwidth == 1 else b'\x00'
for i in range(start * bps, min(len(data), (start + n) * bps), p.sampwidth):
    data[i:i+p.sampwidth] = zero * p.sampwidth
o = wave.open(dst, 'wb'); o.setparams(p); o.writeframes(bytes(data)); o.close()
